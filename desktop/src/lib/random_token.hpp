#pragma once
// The sign-in's random values: 32 bytes written in base64url without padding (43 characters).

#include <string>
#include <string_view>

namespace quellora::app {

// A fresh token. Its bytes are the SHA-256 digest of a pool of 32 bytes of the system's random
// source, four SipHash-1-3 outputs under this thread's random keys, and the wall clock in
// nanoseconds, so that it stays unguessable when any one of these sources fails.
std::string random_token();

// The PKCE challenge of a verifier (the S256 method): base64url of SHA-256 of its characters.
std::string pkce_challenge(std::string_view verifier);

}  // namespace quellora::app
