/* Requests of the probe EEPROM device "/dev/pq_eeprom" and the driver's
 * information file. A descriptor selects one EEPROM string area (selector =
 * module x 65536 + channel); size, read and write then address that area.
 * Read fills the caller's n + 1 byte buffer with the area's n bytes, write
 * stores the first n bytes of the caller's buffer; a blank area reads 0xFF. */
#ifndef PQ_EEPROM_H
#define PQ_EEPROM_H

#define PQ_EEPROM_PATH "/dev/pq_eeprom"
#define PQ_INFO_PATH "/proc/pq_cv2/info" /* text holding "channels N" */

#define PQ_EEPROM_IOC_SELECT 0x8004DA00u   /* in: int32 selector */
#define PQ_EEPROM_IOC_READ 0x8004DA01u     /* out: n bytes of the area */
#define PQ_EEPROM_IOC_WRITE 0x4004DA02u    /* in: n bytes for the area */
#define PQ_EEPROM_IOC_GET_SIZE 0x8004DA04u /* out int: n */

#define PQ_EEPROM_SELECTOR(module, channel) ((module) * 65536 + (channel))

#endif
