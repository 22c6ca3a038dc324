/* Requests of the input-selection device "/dev/pq_hwinit". The mask text is
 * hexadecimal, one bit per hardware input, the last character holding
 * inputs 0-3, exactly as long as the driver's mask length. */
#ifndef PQ_HWINIT_H
#define PQ_HWINIT_H

#define PQ_HWINIT_PATH "/dev/pq_hwinit"

#define PQ_HWINIT_IOC_SET_MASK 0x4004EA00u     /* in: NUL-terminated hex text */
#define PQ_HWINIT_IOC_GET_INPUTS 0x8004EA04u   /* out int: number of hardware inputs */
#define PQ_HWINIT_IOC_GET_MASK_LEN 0x8004EA05u /* out int: mask length in hex digits */

#endif
