// What the reachability check reads from the network: the reply to its ICMP
// echo. InetReachable and InetPing themselves are in cvi_utility.h.
#ifndef CVI_REACHABILITY_H
#define CVI_REACHABILITY_H

#include <cstddef>
#include <cstdint>

namespace cvi {

// Whether the bytes a datagram ICMP socket received (the ICMP message, no IP
// header) are the echo reply to the request of this sequence number.
bool echo_reply_answers(const unsigned char *message, size_t length, uint16_t sequence);

}  // namespace cvi

#endif
