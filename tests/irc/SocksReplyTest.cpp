// The proxy's replies, judged without a socket: every outcome of every
// reply kind, replies cut short, followed by more bytes, or not SOCKS at all.
#include "SocksReply.h"

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Printable ASCII as it is, every other byte as \xNN.
std::string escaped(QByteArrayView bytes) {
  // A backslash or quote gets a backslash before it. Other bytes outside printable ASCII become \x
  // and two hex digits: 0x1a gives \x1a, from digits[1] and digits[10].
  std::string out;
  for (char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (c == '\\' || c == '"') {
      out += '\\';
      out += c;
    } else if (b >= 0x20 && b < 0x7f) {
      out += c;
    } else {
      static const char digits[] = "0123456789abcdef";
      out += "\\x";
      out += digits[b >> 4];
      out += digits[b & 15];
    }
  }
  return out;
}

// Names each reply kind for test names and messages. The final return covers a value outside the
// four enumerators.
const char* kindName(SocksReplyKind kind) {
  switch (kind) {
    case SocksReplyKind::Socks5Method: return "SOCKS 5 method";
    case SocksReplyKind::Socks5Login: return "SOCKS 5 login";
    case SocksReplyKind::Socks5Connect: return "SOCKS 5 connect";
    case SocksReplyKind::Socks4Connect: return "SOCKS 4 connect";
  }
  return "?";
}

}  // namespace

// Failure messages show the whole outcome, bytes escaped.
void PrintTo(const SocksReply& r, std::ostream* out) {
  // gtest calls this to print a SocksReply when a comparison fails. A success shows consumed,
  // method and the bound address and port.
  switch (r.outcome) {
    case SocksReply::NeedMore: *out << "need more"; break;
    case SocksReply::Success:
      *out << "success, " << r.consumed << " bytes, method " << r.method << ", bound \"" << escaped(r.boundAddr)
           << "\" port \"" << escaped(r.boundPort) << '"';
      break;
    case SocksReply::Failure: *out << "failure " << r.error << " \"" << r.message.toStdString() << '"'; break;
  }
}

namespace {

// QByteArray::fromHex skips characters that are not hex digits, so the spaces in the tables only
// group bytes.
QByteArray hex(const char* text) { return QByteArray::fromHex(text); }

// A default SocksReply is what the table expects while the bytes are not yet enough.
SocksReply needMore() { return {}; }

// Builds on SocksReply::done(consumed) and fills in the fields the case expects. The method
// defaults to 0, and the bound address and port to empty.
SocksReply success(int consumed, int method = 0, const QByteArray& addr = {}, const QByteArray& port = {}) {
  SocksReply r = SocksReply::done(consumed);
  r.method = method;
  r.boundAddr = addr;
  r.boundPort = port;
  return r;
}

// Lets the tables write failure(code, message) for SocksReply::failed.
constexpr auto failure = &SocksReply::failed;

struct ReplyCase {
  std::string name;
  SocksReplyKind kind;
  QByteArray bytes;
  SocksReply expected;
};

void PrintTo(const ReplyCase& c, std::ostream* out) {
  *out << c.name << ": " << kindName(c.kind) << " reply \"" << escaped(c.bytes) << '"';
}

// Four header bytes, four address bytes and two port bytes: 10 in all, the count the success cases
// expect to be consumed.
const QByteArray kBoundV4 = hex("05000001 01020304 1a0b");  // 1.2.3.4:6667
// The header, a length byte of 11, the 11 bytes of proxy.local and two port bytes make 18 bytes.
const QByteArray kBoundName = hex("05000003 0b") + "proxy.local" + hex("0050");
const QByteArray kGranted = hex("005a 1a0b 7f000001");
// A reply that is not SOCKS at all; every kind must reject it with the version error.
const QByteArray kHttp = "HTTP/1.0 400 Bad Request\r\n\r\n";

// Method replies are two bytes long, and bytes behind them are left unconsumed without failing the
// reply.
std::vector<ReplyCase> methodCases() {
  const auto k = SocksReplyKind::Socks5Method;
  return {
      {"no authentication", k, hex("0500"), success(2, 0)},
      {"user name and password", k, hex("0502"), success(2, 2)},
      {"bytes behind the reply are not part of it", k, hex("0500 0500"), success(2, 0)},
      {"nothing yet", k, {}, needMore()},
      {"one byte", k, hex("05"), needMore()},
      {"one byte of a wrong version waits for the second", k, hex("04"), needMore()},
      {"version 4", k, hex("0400"), failure(20002, "socks version error")},
      {"GSSAPI chosen", k, hex("0501"), failure(20003, "authentification method not acceptable")},
      {"no acceptable method", k, hex("05ff"), failure(20003, "authentification method not acceptable")},
      {"HTTP answer", k, kHttp, failure(20002, "socks version error")},
  };
}

// Unlike the method reply, a login reply with a byte behind it fails with 20001 instead of leaving
// the byte.
std::vector<ReplyCase> loginCases() {
  const auto k = SocksReplyKind::Socks5Login;
  return {
      {"accepted", k, hex("0100"), success(2)},
      {"refused", k, hex("0101"), failure(20015, "socks authentication failed")},
      {"refused with status 255", k, hex("01ff"), failure(20015, "socks authentication failed")},
      {"nothing yet", k, {}, needMore()},
      {"one byte", k, hex("01"), needMore()},
      {"wrong version known from the first byte", k, hex("05"), failure(20002, "socks version error")},
      {"wrong version", k, hex("0500"), failure(20002, "socks version error")},
      {"bytes behind the reply", k, hex("010000"), failure(20001, "too much data availaible")},
      {"HTTP answer", k, kHttp, failure(20002, "socks version error")},
  };
}

std::vector<ReplyCase> socks5ConnectCases() {
  const auto k = SocksReplyKind::Socks5Connect;
  // Consumed counts follow from the layout. An empty name takes 4 + 1 + 0 + 2 = 7 bytes and a
  // 120-byte name 4 + 1 + 120 + 2 = 127, while a length of 121 already fails. kBoundName cut to 16
  // bytes lacks its port and needs more.
  std::vector<ReplyCase> cases = {
      {"IPv4 bound address", k, kBoundV4, success(10, 0, "1.2.3.4", "6667")},
      {"bytes above 127 in address and port", k, hex("05000001 fffe0080 ffff"),
       success(10, 0, "255.254.0.128", "65535")},
      {"bound name", k, kBoundName, success(18, 0, "proxy.local", "80")},
      {"empty bound name", k, hex("05000003 00 0050"), success(7, 0, "", "80")},
      {"reserved byte is not looked at", k, hex("0500ff01 01020304 1a0b"), success(10, 0, "1.2.3.4", "6667")},
      {"application bytes behind an IPv4 reply", k, kBoundV4 + ":srv NOTICE * :hi\n",
       success(10, 0, "1.2.3.4", "6667")},
      {"application bytes behind a name reply", k, kBoundName + hex("00ff"), success(18, 0, "proxy.local", "80")},
      {"longest name that fits", k, hex("05000003 78") + QByteArray(120, 'n') + hex("1a0b"),
       success(127, 0, QByteArray(120, 'n'), "6667")},
      {"name one byte too long", k, hex("05000003 79"), failure(20014, "reply too long")},
      {"name of 255 bytes", k, hex("05000003 ff") + "abc", failure(20014, "reply too long")},
      {"IPv6 bound address", k, hex("05000004 00"), failure(20011, "address type not supported")},
      {"address type 0", k, hex("05000000 00"), failure(20011, "address type not supported")},
      {"address type unknown before the fifth byte", k, hex("05000004"), needMore()},
      {"name cut before its port", k, kBoundName.left(16), needMore()},
      {"nothing yet", k, {}, needMore()},
      {"version 4, known from the first byte", k, hex("04"), failure(20002, "socks version error")},
      {"version 4 reply in full", k, kGranted, failure(20002, "socks version error")},
      {"HTTP answer", k, kHttp, failure(20002, "socks version error")},
      {"failure code in two bytes", k, hex("0505"), failure(20008, "connection refused")},
      {"failure code 255", k, hex("05ff"), failure(20012, "unassigned error #255")},
  };
  // Every prefix of the IPv4 reply, from 1 to 9 bytes, must wait for more.
  for (int n = 1; n < kBoundV4.size(); ++n)
    cases.push_back({"IPv4 reply cut after " + std::to_string(n) + " bytes", k, kBoundV4.left(n), needMore()});
  // Indexed by reply code minus one: code 5 picks 20008, "connection refused", and code 9, past
  // the named ones, an unassigned error.
  const std::pair<int, const char*> codes[] = {
      {20004, "general SOCKS server failure"}, {20005, "connection not allowed by ruleset"},
      {20006, "network unreachable"},          {20007, "host unreachable"},
      {20008, "connection refused"},           {20009, "time to live expired"},
      {20010, "command not supported"},        {20011, "address type not supported"},
      {20012, "unassigned error #9"},
  };
  // Each code comes in a full 10-byte reply with an IPv4 address, so the failure cannot come from
  // a short read.
  for (int code = 1; code <= 9; ++code)
    cases.push_back({"reply code " + std::to_string(code), k, hex("05") + char(code) + hex("000100000000 0000"),
                     failure(codes[code - 1].first, codes[code - 1].second)});
  return cases;
}

std::vector<ReplyCase> socks4ConnectCases() {
  const auto k = SocksReplyKind::Socks4Connect;
  // Eight bytes: a zero byte, the code, then the same six bytes as the end of kGranted.
  auto reply = [](int code) { return hex("00") + char(code) + hex("1a0b 7f000001"); };
  // A SOCKS 4 reply is judged only at eight bytes: two bytes of a wrong version still need more,
  // while eight such bytes fail.
  return {
      {"granted", k, kGranted, success(8)},
      {"granted with application bytes behind", k, kGranted + "hello\n", success(8)},
      {"rejected", k, reply(91), failure(20016, "request rejected or failed")},
      {"no ident", k, reply(92), failure(20008, "connection refused")},
      {"ident mismatch", k, reply(93), failure(20015, "authentification failed")},
      {"code 94", k, reply(94), failure(20012, "unassigned error #94")},
      {"code 0", k, reply(0), failure(20012, "unassigned error #0")},
      {"code 255", k, reply(255), failure(20012, "unassigned error #255")},
      {"nothing yet", k, {}, needMore()},
      {"seven bytes", k, kGranted.left(7), needMore()},
      {"wrong version waits for eight bytes", k, hex("05ff"), needMore()},
      {"answered as SOCKS 5", k, hex("05ff 000000000000"), failure(20002, "socks version error")},
      {"HTTP answer", k, kHttp, failure(20002, "socks version error")},
  };
}

// Joins the four tables into one list of parameters.
std::vector<ReplyCase> allCases() {
  std::vector<ReplyCase> all;
  for (auto cases : {methodCases(), loginCases(), socks5ConnectCases(), socks4ConnectCases()})
    all.insert(all.end(), cases.begin(), cases.end());
  return all;
}

// gtest test names allow only letters, digits and underscores, so every other character becomes
// '_': "SOCKS 5 method" and "no authentication" give SOCKS_5_method_no_authentication. The kind
// prefix keeps names such as "nothing yet" unique across the tables.
std::string testName(const testing::TestParamInfo<ReplyCase>& info) {
  std::string name = kindName(info.param.kind) + std::string("_") + info.param.name;
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

class SocksReplyTable : public testing::TestWithParam<ReplyCase> {};

// Each case compares the whole outcome, so consumed counts, bound fields and messages must all
// match.
TEST_P(SocksReplyTable, Outcome) {
  const ReplyCase& c = GetParam();
  EXPECT_EQ(readSocksReply(c.kind, c.bytes), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Replies, SocksReplyTable, testing::ValuesIn(allCases()), testName);

// The socket reads at most a full room per reply and relies on an answer
// by then: whatever a SOCKS 5 connect reply announces, it never waits on.
TEST(SocksReply, AFullReadIsAlwaysDecided) {
  // Every address type byte, with name lengths around the 120-byte limit, zero and the largest a
  // byte can hold.
  for (int type = 0; type < 256; ++type) {
    for (int nameLength : {0, 119, 120, 121, 255}) {
      QByteArray full = hex("050000") + char(type) + char(nameLength);
      // Pads with 'x' to exactly kSocksReplyRoom bytes, the most the socket reads for one reply.
      full += QByteArray(kSocksReplyRoom - full.size(), 'x');
      SCOPED_TRACE(escaped(full.left(5)));
      // Success or failure both pass; the reply only has to be decided.
      EXPECT_NE(readSocksReply(SocksReplyKind::Socks5Connect, full).outcome, SocksReply::NeedMore);
    }
  }
  // The valid reply and eight bytes of 'x' must both be decided.
  for (const QByteArray& full : {kGranted, QByteArray(kSocks4ReplySize, 'x')})
    EXPECT_NE(readSocksReply(SocksReplyKind::Socks4Connect, full).outcome, SocksReply::NeedMore);
}

}  // namespace
