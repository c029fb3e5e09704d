/*
 * Translates the result of a finished curl transfer into one of the error codes of AudioApi.h, so
 * that callers see one set of codes whatever failed.
 */
#include "ErrorMapping.h"

#include "AudioApi.h"

// Only out of memory and a malformed URL keep codes of their own; every listed network, TLS, HTTP
// and protocol failure becomes AUDIO_ERROR_NO_INTERNET.
int audioErrorFromCurl(CURLcode result) {
  switch (result) {
    case CURLE_OK: return AUDIO_OK;
    case CURLE_OUT_OF_MEMORY: return AUDIO_ERROR_MEMORY;
    case CURLE_URL_MALFORMAT: return AUDIO_ERROR_ILLEGAL_PARAMETER;
    // The server could not be reached, refused, vanished, answered with
    // something other than HTTP/ICY or with an error status.
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_HTTP_RETURNED_ERROR:
    case CURLE_WRITE_ERROR:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_RANGE_ERROR:
    case CURLE_HTTP_POST_ERROR:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_TOO_MANY_REDIRECTS:
    case CURLE_GOT_NOTHING:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_BAD_CONTENT_ENCODING:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_PARTIAL_FILE:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
    case CURLE_PROXY:
    case CURLE_SSL_CLIENTCERT:
    case CURLE_UNRECOVERABLE_POLL: return AUDIO_ERROR_NO_INTERNET;
    // Every code without a case lands here, so the function always returns a defined value.
    default: return AUDIO_ERROR_OTHER;
  }
}
