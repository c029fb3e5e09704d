#include "HttpFetch.h"
#include "HttpFetchThread.h"
#include "HttpPeer.h"
#include "TestAudio.h"
#include "Waiting.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// What one download reported.
struct Outcome {
  enum Kind { None, File, String, Error } kind = None;
  QString fileName;
  qint64 fileSize = -1;
  QByteArray result;
  QList<std::pair<qint64, qint64>> progress;  // TotalSize, Readed
  QList<QObject*> progressSenders;
  int events = 0;
};

void record(HttpFetch& fetch, Outcome& outcome) {
  fetch.OnProgress = [&outcome](QObject* Sender, qint64 TotalSize, qint64 Readed) {
    outcome.progress.append({TotalSize, Readed});
    outcome.progressSenders.append(Sender);
  };
  fetch.OnDoneFile = [&outcome, &fetch](QObject* Sender, const QString& FileName, qint64 FileSize) {
    EXPECT_EQ(Sender, &fetch);
    outcome.kind = Outcome::File;
    outcome.fileName = FileName;
    outcome.fileSize = FileSize;
    ++outcome.events;
  };
  fetch.OnDoneString = [&outcome, &fetch](QObject* Sender, const QByteArray& Result) {
    EXPECT_EQ(Sender, &fetch);
    outcome.kind = Outcome::String;
    outcome.result = Result;
    ++outcome.events;
  };
  fetch.OnError = [&outcome, &fetch](QObject* Sender) {
    EXPECT_EQ(Sender, &fetch);
    outcome.kind = Outcome::Error;
    ++outcome.events;
  };
}

QByteArray readFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

class HttpFetchTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(server.listen()); }

  // Runs one download of `url` to the end.
  Outcome fetch(const std::string& url, bool toFile, bool binaryData) {
    HttpFetch fetch;
    Outcome outcome;
    record(fetch, outcome);
    fetch.URL = QByteArray::fromStdString(url);
    fetch.BinaryData = binaryData;
    fetch.FileName = target();
    if (toFile)
      fetch.GetFile();
    else
      fetch.GetString();
    EXPECT_TRUE(waitUntil([&] { return !fetch.Running(); }));
    EXPECT_EQ(outcome.events, 1);
    EXPECT_EQ(fetch.Succeeded(), outcome.kind != Outcome::Error);
    return outcome;
  }
  QString target() const { return folder.filePath("kvurls.ini"); }
  // Only the target is left in the folder: no temporary file.
  QStringList filesInFolder() const { return QDir(folder.path()).entryList(QDir::Files | QDir::Hidden); }

  IcyServer server;
  QTemporaryDir folder;
};

TEST_F(HttpFetchTest, RequestHeadOfAGet) {
  server.route("/a", httpAnswer("200 OK", "x"));
  HttpFetch fetch;
  fetch.URL = QByteArray::fromStdString(server.url("/a"));
  fetch.Agent = "daVozazu 1.1a";
  fetch.Referer = "http://from.example/";
  fetch.UserName = "user";
  fetch.Password = "secret";
  fetch.WaitThread = true;
  fetch.GetString();
  ASSERT_EQ(server.requests().size(), 1u);
  const std::string head = server.requests()[0];
  EXPECT_EQ(head.substr(0, head.find("\r\n")), "GET /a HTTP/1.0");
  for (const char* line : {"\r\nUser-Agent: daVozazu 1.1a\r\n", "\r\nAccept: */*\r\n", "\r\nPragma: no-cache\r\n",
                           "\r\nCache-Control: no-cache\r\n", "\r\nReferer: http://from.example/\r\n",
                           "\r\nAuthorization: Basic dXNlcjpzZWNyZXQ=\r\n"})
    EXPECT_NE(head.find(line), std::string::npos) << line << " in\n" << head;
  EXPECT_EQ(head.find("Content-Type"), std::string::npos);

  // No agent, another accept list, the cache allowed.
  fetch.Agent.clear();
  fetch.AcceptTypes = "text/plain";
  fetch.UseCache = true;
  fetch.Referer.clear();
  fetch.UserName.clear();
  fetch.GetString();
  ASSERT_EQ(server.requests().size(), 2u);
  const std::string second = server.requests()[1];
  EXPECT_NE(second.find("\r\nAccept: text/plain\r\n"), std::string::npos) << second;
  for (const char* absent : {"User-Agent", "Pragma", "Cache-Control", "Referer", "Authorization"})
    EXPECT_EQ(second.find(absent), std::string::npos) << absent << " in\n" << second;
}

TEST_F(HttpFetchTest, RequestOfAPost) {
  server.route("/form", httpAnswer("200 OK", "thanks"));
  HttpFetch fetch;
  Outcome outcome;
  record(fetch, outcome);
  fetch.URL = QByteArray::fromStdString(server.url("/form"));
  fetch.PostQuery = "id=1&text=a%20b";
  fetch.WaitThread = true;
  fetch.GetString();
  EXPECT_EQ(outcome.result, "thanks");
  ASSERT_EQ(server.requests().size(), 1u);
  const std::string request = server.requests()[0];
  EXPECT_EQ(request.substr(0, request.find("\r\n")), "POST /form HTTP/1.0");
  EXPECT_NE(request.find("\r\nContent-Type: application/x-www-form-urlencoded\r\n"), std::string::npos) << request;
  EXPECT_EQ(request.substr(request.find("\r\n\r\n") + 4), "id=1&text=a%20b");
}

struct RuleCase {
  const char* name;
  IcyResponse answer;
  bool toFile;
  bool binaryData;
  Outcome::Kind expected;
  std::string received;  // the file's or the string's content on success
};

TEST_F(HttpFetchTest, SuccessAndFailureRules) {
  const std::string body = sampleBody(3000);
  IcyResponse broken = httpAnswer("200 OK", body);
  broken.closeAfter = 1500;
  IcyResponse badLength = httpAnswer("200 OK", "");
  badLength.head = "HTTP/1.0 200 OK\r\nContent-Length: 12abc\r\n\r\n";
  badLength.audio = "twelve bytes";
  const std::string tooLong = sampleBody(HttpFetchThread::kMaxStringSize + 1);
  const RuleCase cases[] = {
      {"length, file", httpAnswer("200 OK", body), true, true, Outcome::File, body},
      {"too long, string", httpAnswer("200 OK", tooLong), false, false, Outcome::Error, {}},
      {"too long, no length, string", httpAnswer("200 OK", tooLong, BodyLength::None), false, false, Outcome::Error, {}},
      {"too long, file", httpAnswer("200 OK", tooLong), true, true, Outcome::File, tooLong},
      {"length, string", httpAnswer("200 OK", body), false, true, Outcome::String, body},
      {"no length, string", httpAnswer("200 OK", body, BodyLength::None), false, false, Outcome::String, body},
      {"no length, string, binary", httpAnswer("200 OK", body, BodyLength::None), false, true, Outcome::Error, {}},
      {"no length, file", httpAnswer("200 OK", body, BodyLength::None), true, false, Outcome::Error, {}},
      {"no length, empty file", httpAnswer("200 OK", "", BodyLength::None), true, false, Outcome::File, ""},
      {"no length, file, binary", httpAnswer("200 OK", body, BodyLength::None), true, true, Outcome::Error, {}},
      {"chunked, string", httpAnswer("200 OK", body, BodyLength::Chunked), false, false, Outcome::String, body},
      {"chunked, file, binary", httpAnswer("200 OK", body, BodyLength::Chunked), true, true, Outcome::Error, {}},
      {"broken off, file", broken, true, true, Outcome::Error, {}},
      {"broken off, string", broken, false, false, Outcome::String, body.substr(0, 1500)},
      {"error page, string", httpAnswer("404 Not Found", "<p>gone</p>"), false, false, Outcome::String, "<p>gone</p>"},
      {"error page, file", httpAnswer("404 Not Found", "<p>gone</p>"), true, true, Outcome::Error, {}},
      {"empty, string", httpAnswer("200 OK", ""), false, false, Outcome::Error, {}},
      {"empty with length, file", httpAnswer("200 OK", ""), true, true, Outcome::File, ""},
      {"length not a number, string", badLength, false, false, Outcome::Error, {}},
      {"length not a number, file", badLength, true, false, Outcome::Error, {}},
  };
  for (const RuleCase& c : cases) {
    SCOPED_TRACE(c.name);
    QFile::remove(target());
    {
      QFile old(target());
      ASSERT_TRUE(old.open(QIODevice::WriteOnly));
      old.write("[Stream]\nDSL=old\n");
    }
    server.route("/rule", c.answer);
    const Outcome outcome = fetch(server.url("/rule"), c.toFile, c.binaryData);
    EXPECT_EQ(outcome.kind, c.expected);
    if (c.expected == Outcome::File) {
      EXPECT_EQ(outcome.fileName, target());
      EXPECT_EQ(outcome.fileSize, qint64(c.received.size()));
      EXPECT_EQ(readFile(target()), QByteArray::fromStdString(c.received));
    } else {
      // A failed or string download leaves the target as it was.
      EXPECT_EQ(readFile(target()), "[Stream]\nDSL=old\n");
    }
    if (c.expected == Outcome::String) {
      EXPECT_EQ(outcome.result, QByteArray::fromStdString(c.received));
    }
    EXPECT_EQ(filesInFolder(), QStringList{"kvurls.ini"});
  }
}

TEST_F(HttpFetchTest, AddressesAndRedirects) {
  server.route("/", httpAnswer("200 OK", "root"));
  server.route("/x", httpAnswer("200 OK", "x"));
  for (int hop = 1; hop <= 6; ++hop)
    server.route("/hop" + std::to_string(hop), redirectTo("/hop" + std::to_string(hop - 1)));
  server.route("/hop0", httpAnswer("200 OK", "arrived"));
  const std::string port = std::to_string(server.port());
  const struct {
    std::string url;
    Outcome::Kind kind;
    const char* result;
  } cases[] = {
      {"HTTP://127.0.0.1:" + port + "/x", Outcome::String, "x"},
      {"http://127.0.0.1:" + port, Outcome::String, "root"},
      {"127.0.0.1:" + port + "/x", Outcome::String, "x"},
      {server.url("/hop5"), Outcome::String, "arrived"},  // five redirects are followed
      {server.url("/hop6"), Outcome::Error, ""},          // the sixth is not
      {"http:///x", Outcome::Error, ""},
      {"http://127.0.0.1:" + std::to_string(freeLoopbackPort()) + "/", Outcome::Error, ""},  // nobody listens
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    const Outcome outcome = fetch(c.url, false, false);
    EXPECT_EQ(outcome.kind, c.kind);
    EXPECT_EQ(outcome.result, c.result);
  }
  const std::vector<std::string> requests = server.requests();
  ASSERT_GE(requests.size(), 2u);
  EXPECT_EQ(requests[1].substr(0, requests[1].find("\r\n")), "GET / HTTP/1.0");
}

TEST_F(HttpFetchTest, AFileThatCannotBeWrittenFails) {
  server.route("/a", httpAnswer("200 OK", "data"));
  HttpFetch fetch;
  Outcome outcome;
  record(fetch, outcome);
  fetch.URL = QByteArray::fromStdString(server.url("/a"));
  fetch.FileName = folder.filePath("no-such-folder/kvurls.ini");
  fetch.WaitThread = true;
  fetch.GetFile();
  EXPECT_EQ(outcome.kind, Outcome::Error);
}

TEST_F(HttpFetchTest, Https) {
  TlsPeer tls;
  ASSERT_TRUE(tls.start({{"news.txt", "secure news"}}));
  // Untrusted certificate: fails; trusted: the text arrives.
  EXPECT_EQ(fetch(tls.url("/news.txt"), false, false).kind, Outcome::Error);
  qputenv("CURL_CA_BUNDLE", QByteArray::fromStdString(tls.certificateFile()));
  const Outcome outcome = fetch(tls.url("/news.txt"), false, false);
  qunsetenv("CURL_CA_BUNDLE");
  EXPECT_EQ(outcome.kind, Outcome::String);
  EXPECT_EQ(outcome.result, "secure news");
}

TEST_F(HttpFetchTest, ProgressComesInBlocksInOrderFromTheWorker) {
  const std::string body = sampleBody(5000);
  server.route("/a", httpAnswer("200 OK", body));
  HttpFetch fetch;
  Outcome outcome;
  record(fetch, outcome);
  fetch.URL = QByteArray::fromStdString(server.url("/a"));
  fetch.FileName = target();
  fetch.WaitThread = true;
  fetch.GetFile();
  EXPECT_EQ(outcome.kind, Outcome::File);
  ASSERT_GE(outcome.progress.size(), 5);
  qint64 previous = 0;
  for (const auto& [total, readed] : outcome.progress) {
    EXPECT_EQ(total, 5000);
    EXPECT_GT(readed, previous);
    EXPECT_LE(readed - previous, 1025);
    previous = readed;
  }
  EXPECT_EQ(previous, 5000);
  EXPECT_NE(outcome.progressSenders[0], &fetch);
}

TEST_F(HttpFetchTest, AbortMidTransferAndASecondStartIgnored) {
  const std::string body = sampleBody(10000);
  IcyResponse stalling = httpAnswer("200 OK", body);
  stalling.stallAfter = 4000;
  server.route("/slow", stalling);
  QFile old(target());
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  old.write("old");
  old.close();

  HttpFetch fetch;
  Outcome outcome;
  record(fetch, outcome);
  fetch.URL = QByteArray::fromStdString(server.url("/slow"));
  fetch.FileName = target();
  fetch.GetFile();
  ASSERT_TRUE(waitUntil([&] { return !outcome.progress.isEmpty() && outcome.progress.last().second == 4000; }));
  fetch.GetFile();  // ignored
  fetch.GetString();
  fetch.Abort();
  ASSERT_TRUE(waitUntil([&] { return !fetch.Running(); }));
  EXPECT_EQ(outcome.kind, Outcome::Error);
  EXPECT_EQ(outcome.events, 1);
  EXPECT_EQ(readFile(target()), "old");
  EXPECT_EQ(filesInFolder(), QStringList{"kvurls.ini"});
  EXPECT_EQ(server.requests().size(), 1u);

  // A second start while the first runs: the first completes normally.
  server.release();
  Outcome second;
  record(fetch, second);
  fetch.GetFile();
  fetch.GetFile();
  ASSERT_TRUE(waitUntil([&] { return !fetch.Running(); }));
  EXPECT_EQ(second.kind, Outcome::File);
  EXPECT_EQ(second.events, 1);
  EXPECT_EQ(readFile(target()), QByteArray::fromStdString(body));
  EXPECT_EQ(server.requests().size(), 2u);
}

TEST_F(HttpFetchTest, DestroyingARunningDownloadEndsItWithoutEvents) {
  IcyResponse stalling = httpAnswer("200 OK", sampleBody(10000));
  stalling.stallAfter = 2000;
  server.route("/slow", stalling);
  server.route("/silent", httpAnswer("200 OK", "never"));
  Outcome outcome;
  {
    HttpFetch fetch;
    record(fetch, outcome);
    fetch.URL = QByteArray::fromStdString(server.url("/slow"));
    fetch.GetString();
    ASSERT_TRUE(waitUntil([&] { return !outcome.progress.isEmpty() && outcome.progress.last().second == 2000; }));
  }
  {
    // Waiting in the progress hand-over: its worker is released too.
    HttpFetch fetch;
    fetch.URL = QByteArray::fromStdString(server.url("/slow"));
    bool progressed = false;
    fetch.OnProgress = [&](QObject*, qint64, qint64) { progressed = true; };
    fetch.GetString();
    ASSERT_TRUE(waitUntil([&] { return server.requests().size() == 2; }));
  }
  QCoreApplication::processEvents();
  EXPECT_EQ(outcome.events, 0);
}

}  // namespace
