// Users' secrets are kept only as salted SHA-512 crypt hashes ("$6$salt$...")
// and are checked by hashing the given secret with the stored salt.
#ifndef CV2APP_DATABASE_OPTIMIZED_SQLITE_TSECRETHASH_H
#define CV2APP_DATABASE_OPTIMIZED_SQLITE_TSECRETHASH_H

#include <string>

class TSecretHash {
public:
    // A new random salt each time; empty when no hash could be made.
    static std::string Hash(const std::string &secret);
    // False for anything that is not a well-formed SHA-512 crypt hash (NULL
    // read as empty, clear text, other methods) and for a wrong secret.
    static bool Matches(const std::string &secret, const std::string &stored);
    static bool IsValidHash(const std::string &stored);
    // The hash of a secret nobody is given, made once: checking a secret
    // against it costs what checking one against a user's hash does, so an
    // unknown user is refused no faster than a known one.
    static const std::string &Dummy();
    // How many secrets Matches has hashed against a stored hash: the
    // slow part of every check, whichever way it ends.
    static unsigned long long CheckCount();
};

#endif
