// The package check against keys and signatures made by the openssl tool.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "TTestDirectory.h"
#include "cv2_firmware.h"

namespace {

// Builds signed packages with the openssl command line tool and runs them through both entry
// points of the package check. SetUp makes two Ed25519 key pairs and a payload file; Signature
// signs that file, and Check passes one package from a file and from memory and expects the same
// result. The tests join payload, signature and marker by hand, so the layout is stated here apart
// from the code under test.
class FirmwarePackage : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char *name : {"key", "other"}) {
            const std::string key = Directory.Path(name);
            // The commands are joined with &&, so a failure of either gives a non-zero status.
            // ASSERT ends SetUp at the first failure, and googletest then skips the test body,
            // which would mean nothing without keys.
            ASSERT_EQ(Shell("openssl genpkey -algorithm ed25519 -out '" + key + ".pem' && openssl pkey -in '" + key +
                            ".pem' -pubout -out '" + key + ".pub'"),
                      0);
        }
        Payload = "a tar archive, as far as the check cares\n";
        Payload += std::string(3000, '\x7f');
        // Signature signs this file while the tests build packages from the string, so the two
        // must hold the same bytes.
        WriteFile(Directory.Path("payload"), Payload);
    }
    static int Shell(const std::string &line) { return std::system((line + " >/dev/null 2>&1").c_str()); }
    // The signature of the payload with the named key, made by openssl.
    std::string Signature(const std::string &key)
    {
        // Ed25519 signs the message itself and not a digest of it, hence -rawin. EXPECT is used
        // because ASSERT cannot stand in a function that returns a value.
        EXPECT_EQ(Shell("openssl pkeyutl -sign -rawin -inkey '" + Directory.Path(key + ".pem") + "' -in '" +
                        Directory.Path("payload") + "' -out '" + Directory.Path("signature") + "'"),
                  0);
        return ReadFile(Directory.Path("signature"));
    }
    int Check(const std::string &package, size_t *payload = nullptr)
    {
        WriteFile(Directory.Path("package"), package);
        size_t ignored = 0;
        const int fromFile =
            cv2fw_verify_file(Directory.Path("package").c_str(), Directory.Path("key.pub").c_str(), &ignored);
        // The caller gets the payload size of this call; the size from the file check is dropped.
        const int fromMemory = cv2fw_verify(reinterpret_cast<const unsigned char *>(package.data()), package.size(),
                                            Directory.Path("key.pub").c_str(), payload != nullptr ? payload : &ignored);
        EXPECT_EQ(fromFile, fromMemory);
        return fromMemory;
    }

    TTestDirectory Directory;
    std::string Payload;
};

TEST_F(FirmwarePackage, OnlyAGoodPackageSignedWithTheKeyPasses)
{
    const std::string signature = Signature("key");
    ASSERT_EQ(signature.size(), 64u);
    const std::string good = Payload + signature + "CV2FWSG1";
    size_t payload = 0;
    EXPECT_EQ(Check(good, &payload), CV2FW_OK);
    EXPECT_EQ(payload, Payload.size());

    std::string flippedPayload = good;
    flippedPayload[10] ^= 0x01;
    std::string flippedSignature = good;
    // This is the sixth byte of the signature, which begins right after the payload.
    flippedSignature[Payload.size() + 5] ^= 0x80;
    // The 60-byte cut gives 60 + 8 = 68 bytes, below the 72 of signature and marker, so the length
    // is refused although the marker is right. The last case has exactly 72 bytes and an empty
    // payload: it gets past the length and fails because the signature belongs to other bytes.
    const struct {
        std::string package;
        int result;
    } cases[] = {
        {flippedPayload, CV2FW_BAD_SIGNATURE},
        {flippedSignature, CV2FW_BAD_SIGNATURE},
        {Payload + signature, CV2FW_NO_SIGNATURE},
        {Payload + signature + "CV2FWSG2", CV2FW_NO_SIGNATURE},
        {signature.substr(0, 60) + "CV2FWSG1", CV2FW_TOO_SHORT},
        {"", CV2FW_TOO_SHORT},
        {Payload + Signature("other") + "CV2FWSG1", CV2FW_BAD_SIGNATURE},
        {signature + "CV2FWSG1", CV2FW_BAD_SIGNATURE},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Check(c.package), c.result) << cv2fw_result_text(c.result) << " " << c.package.size();
}

TEST_F(FirmwarePackage, AMissingOrUnfitKeyAndAMissingPackageAreTheirOwnFailures)
{
    const std::string good = Payload + Signature("key") + "CV2FWSG1";
    const unsigned char *bytes = reinterpret_cast<const unsigned char *>(good.data());
    EXPECT_EQ(cv2fw_verify(bytes, good.size(), Directory.Path("none.pub").c_str(), nullptr), CV2FW_NO_KEY);
    // A private key file is no public key.
    EXPECT_EQ(cv2fw_verify(bytes, good.size(), Directory.Path("key.pem").c_str(), nullptr), CV2FW_NO_KEY);
    // This file is a well-formed public key of another algorithm, so the key type has to be
    // checked as well as the PEM.
    ASSERT_EQ(Shell("openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out '" +
                    Directory.Path("ec.pem") + "' && openssl pkey -in '" + Directory.Path("ec.pem") +
                    "' -pubout -out '" + Directory.Path("ec.pub") + "'"),
              0);
    EXPECT_EQ(cv2fw_verify(bytes, good.size(), Directory.Path("ec.pub").c_str(), nullptr), CV2FW_NO_KEY);
    EXPECT_EQ(cv2fw_verify_file(Directory.Path("none").c_str(), Directory.Path("key.pub").c_str(), nullptr),
              CV2FW_UNREADABLE);
    EXPECT_STREQ(cv2fw_result_text(CV2FW_BAD_SIGNATURE), "bad signature");
}

}  // namespace
