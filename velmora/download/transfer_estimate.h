// What the transfer shows for a second-generation recorder: the recorder
// sends a record group's values in its own, larger form.
#pragma once

// The estimated bytes that a rebuilt record group of byteCount bytes costs
// to download; byteCount itself for a first-generation recorder, no
// connection, or a kind outside 0-9.
int cv2_memadjust(int byteCount, int kind);
