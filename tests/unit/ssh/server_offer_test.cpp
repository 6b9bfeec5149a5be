// A server's offer read from its key exchange message, and what the user is
// told when a server broke the handshake off over an algorithm this side
// leaves out.
#include "ssh/server_offer.h"

#include <gtest/gtest.h>

#include <string>

#include "ssh/dial_errors.h"

namespace ssh {
namespace {

std::string NameList(const std::string& names) {
  std::string out;
  for (int shift = 24; shift >= 0; shift -= 8) {
    out.push_back(static_cast<char>((names.size() >> shift) & 0xff));
  }
  return out + names;
}

// A key exchange message: number 20, a cookie, ten lists, a flag, a word.
std::string KexInit(const std::string& kex, const std::string& hostKey, const std::string& cipher,
                    const std::string& mac) {
  std::string payload(1, '\x14');
  payload += std::string(16, 'c');
  for (const std::string& list : {kex, hostKey, cipher, cipher, mac, mac, std::string("none"),
                                  std::string("none"), std::string(), std::string()}) {
    payload += NameList(list);
  }
  return payload + std::string(5, '\0');
}

TEST(ParseKexInit, ReadsTheListsOfEachKind) {
  std::optional<ServerOffer> offer =
      ParseKexInit(KexInit("diffie-hellman-group14-sha1,kexguess2@matt.ucc.asn.au", "ssh-rsa",
                           "aes128-ctr", "hmac-sha1,hmac-sha2-256"));
  ASSERT_TRUE(offer);
  EXPECT_EQ((*offer)[AlgorithmKind::kKeyExchange],
            (std::vector<std::string>{"diffie-hellman-group14-sha1", "kexguess2@matt.ucc.asn.au"}));
  EXPECT_EQ((*offer)[AlgorithmKind::kHostKey], std::vector<std::string>{"ssh-rsa"});
  EXPECT_EQ((*offer)[AlgorithmKind::kCipher], std::vector<std::string>{"aes128-ctr"});
  EXPECT_EQ((*offer)[AlgorithmKind::kMac],
            (std::vector<std::string>{"hmac-sha1", "hmac-sha2-256"}));
}

TEST(ParseKexInit, AnythingElseIsNoOffer) {
  const std::string whole = KexInit("a", "b", "c", "d");
  EXPECT_FALSE(ParseKexInit(""));
  EXPECT_FALSE(ParseKexInit(std::string(1, '\x15') + whole.substr(1)));
  // Cut short inside the lists, or a list longer than what is left.
  EXPECT_FALSE(ParseKexInit(whole.substr(0, 30)));
  std::string lying = whole;
  lying[17] = '\x7f';
  EXPECT_FALSE(ParseKexInit(lying));
}

TEST(UnmatchedOffer, TheFirstKindWithNothingInCommonIsTold) {
  const AlgorithmChoices defaults = DefaultAlgorithmChoices("10.0.0.1");
  std::optional<ServerOffer> offer = ParseKexInit(KexInit(
      "curve25519-sha256,kexguess2@matt.ucc.asn.au", "ssh-ed25519", "aes128-ctr", "hmac-sha1-96"));
  ASSERT_TRUE(offer);
  std::optional<DialFailure> told =
      UnmatchedOffer("10.0.0.1:22", "Socket error: Connection reset by peer", *offer, defaults);
  ASSERT_TRUE(told);
  EXPECT_EQ(told->explanation,
            "ssh: the device at 10.0.0.1:22 offers only hmac-sha1-96 for the MAC, which lanscry "
            "does not support");
  // Everything in common: the handshake failed for another reason.
  std::optional<ServerOffer> fine =
      ParseKexInit(KexInit("curve25519-sha256", "ssh-ed25519", "aes128-ctr", "hmac-sha2-256"));
  EXPECT_FALSE(UnmatchedOffer("10.0.0.1:22", "Socket error", *fine, defaults));
}

}  // namespace
}  // namespace ssh
