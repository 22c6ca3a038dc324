// Sets aside the system's socket macros (where a source brought them in), so
// that the Winsock constants of the same names can be declared and used.
// win_socket_macros_back.h puts them back. No include guard: it pairs with
// each use.
#pragma push_macro("AF_INET")
#pragma push_macro("SOCK_DGRAM")
#pragma push_macro("IPPROTO_UDP")
#pragma push_macro("SOL_SOCKET")
#pragma push_macro("SO_BROADCAST")
#pragma push_macro("SO_RCVTIMEO")
#pragma push_macro("FIONBIO")
#pragma push_macro("INADDR_ANY")
#pragma push_macro("INADDR_BROADCAST")
#pragma push_macro("INADDR_NONE")
#undef AF_INET
#undef SOCK_DGRAM
#undef IPPROTO_UDP
#undef SOL_SOCKET
#undef SO_BROADCAST
#undef SO_RCVTIMEO
#undef FIONBIO
#undef INADDR_ANY
#undef INADDR_BROADCAST
#undef INADDR_NONE
