/* The firmware package: the payload (a tar archive), the Ed25519 signature
 * of the payload (64 bytes), then the 8-byte marker "CV2FWSG1". A C
 * interface, so that the recorder's update program and the PC program check
 * packages with the same routine. */
#ifndef CV2_FIRMWARE_H
#define CV2_FIRMWARE_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

#define CV2FW_SIGNATURE_SIZE 64
#define CV2FW_MARKER "CV2FWSG1"
#define CV2FW_MARKER_SIZE 8
#define CV2FW_DEFAULT_KEY "/etc/cv2app/firmware_key.pem"

enum cv2fw_result {
    CV2FW_OK = 0,
    CV2FW_TOO_SHORT,      /* shorter than signature and marker */
    CV2FW_NO_SIGNATURE,   /* the marker is missing */
    CV2FW_NO_KEY,         /* the public key cannot be read */
    CV2FW_BAD_SIGNATURE,  /* the signature does not match the payload */
    CV2FW_UNREADABLE      /* the package file cannot be read */
};

/* Checks a package held in memory against the public key (PEM) at the
 * path; on success the payload is the first *payload_size bytes. */
int cv2fw_verify(const unsigned char *package, size_t size, const char *public_key_path, size_t *payload_size);
/* The same for a package file. */
int cv2fw_verify_file(const char *package_path, const char *public_key_path, size_t *payload_size);
/* A short English reason for a result. */
const char *cv2fw_result_text(int result);

#ifdef __cplusplus
}
#endif

#endif
