// What every HTTP transfer of the program sets up the same way, the stream
// reader and the download component alike: curl initialised once, HTTP and
// HTTPS only (also after a redirect), redirects followed up to five times,
// no signals from curl's resolver and no wait for it when a transfer is
// given up, and a private CA bundle taken from
// CURL_CA_BUNDLE as the curl tool takes it. Proxies come from the usual
// environment variables (http_proxy, https_proxy, no_proxy).
#pragma once

#include <curl/curl.h>

#include <string>

inline constexpr long kMaxRedirects = 5;

// A new easy handle for url with those settings; the caller owns it.
CURL* newCurlTransfer(const std::string& url);
