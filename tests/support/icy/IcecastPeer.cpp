#include "IcecastPeer.h"

#include <curl/curl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <chrono>
#include <thread>

#include "TestAudio.h"

namespace {

size_t discard(char*, size_t size, size_t count, void*) { return size * count; }

// HTTP status of a GET of url (reading the body for at most `limit`: a
// stream's never ends), 0 when no answer came.
long httpStatus(const std::string& url, const char* credentials = nullptr,
                std::chrono::milliseconds limit = std::chrono::seconds(1)) {
  CURL* curl = curl_easy_init();
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, long(limit.count()));
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &discard);
  if (credentials) curl_easy_setopt(curl, CURLOPT_USERPWD, credentials);
  long status = 0;
  CURLcode result = curl_easy_perform(curl);
  if (result == CURLE_OK || result == CURLE_OPERATION_TIMEDOUT)
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  curl_easy_cleanup(curl);
  return status;
}

std::string escape(const std::string& text) {
  char* escaped = curl_easy_escape(nullptr, text.c_str(), int(text.size()));
  std::string result(escaped);
  curl_free(escaped);
  return result;
}

}  // namespace

IcecastPeer::~IcecastPeer() { stop(); }

std::string IcecastPeer::url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/stream"; }

bool IcecastPeer::startServer() {
  port_ = freeLoopbackPort();
  QString dir = folder_.path();
  QString log = dir + "/log";
  QDir().mkpath(log);
  // icecast2 refuses to run as root unless it may change to its own user.
  if (getuid() == 0) {
    passwd* user = getpwnam("icecast2");
    group* grp = getgrnam("icecast");
    if (!user || !grp) {
      error_ = "the icecast2 user or icecast group is missing";
      return false;
    }
    chown(qPrintable(log), user->pw_uid, grp->gr_gid);
    chmod(qPrintable(dir), 0755);
  }
  QString config = QString(R"(<icecast>
  <limits><burst-on-connect>1</burst-on-connect><burst-size>65535</burst-size></limits>
  <authentication><source-password>pass</source-password><admin-user>admin</admin-user><admin-password>adminpass</admin-password></authentication>
  <hostname>127.0.0.1</hostname>
  <listen-socket><port>%1</port><bind-address>127.0.0.1</bind-address></listen-socket>
  <mount type="normal"><mount-name>/stream</mount-name><icy-metadata-interval>16000</icy-metadata-interval></mount>
  <paths><basedir>/usr/share/icecast2</basedir><logdir>%2</logdir><webroot>/usr/share/icecast2/web</webroot>
         <adminroot>/usr/share/icecast2/admin</adminroot><pidfile>%2/icecast.pid</pidfile></paths>
  <logging><accesslog>access.log</accesslog><errorlog>error.log</errorlog><loglevel>3</loglevel></logging>
  <security><chroot>0</chroot><changeowner><user>icecast2</user><group>icecast</group></changeowner></security>
</icecast>
)")
                       .arg(port_)
                       .arg(log);
  QFile file(dir + "/icecast.xml");
  file.open(QIODevice::WriteOnly);
  file.write(config.toUtf8());
  file.close();

  server_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  server_.start("icecast2", {"-c", dir + "/icecast.xml"});
  if (!server_.waitForStarted(10000)) {
    error_ = "icecast2 cannot be started (is it installed?)";
    return false;
  }
  std::string status = "http://127.0.0.1:" + std::to_string(port_) + "/status-json.xsl";
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (httpStatus(status) != 200) {
    if (std::chrono::steady_clock::now() > deadline || server_.state() != QProcess::Running) {
      error_ = "icecast2 did not answer on port " + std::to_string(port_);
      QFile errors(log + "/error.log");
      if (errors.open(QIODevice::ReadOnly)) error_ += ":\n" + errors.readAll().right(2000).toStdString();
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

bool IcecastPeer::start(const std::string& mp3File, const std::string& name, const std::string& genre) {
  // The free port may be taken by another program before icecast2 binds it:
  // then the server ends at once and another port is tried.
  bool serving = false;
  for (int attempt = 0; attempt < 3 && !serving; ++attempt) {
    serving = startServer();
    if (!serving && server_.state() == QProcess::Running) return false;
    if (!serving) server_.waitForFinished(5000);
  }
  if (!serving) return false;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);

  source_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  source_.start("ffmpeg", {"-hide_banner", "-loglevel", "error", "-re", "-stream_loop", "-1", "-i",
                           QString::fromStdString(mp3File), "-c:a", "copy", "-content_type", "audio/mpeg", "-ice_name",
                           QString::fromStdString(name), "-ice_genre", QString::fromStdString(genre), "-f", "mp3",
                           QString("icecast://source:pass@127.0.0.1:%1/stream").arg(port_)});
  if (!source_.waitForStarted(10000)) {
    error_ = "ffmpeg cannot be started (is it installed?)";
    return false;
  }
  while (httpStatus(url()) != 200) {
    if (std::chrono::steady_clock::now() > deadline || source_.state() != QProcess::Running) {
      error_ = "the ffmpeg source did not come up on icecast2";
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

bool IcecastPeer::setTitle(const std::string& title) {
  std::string admin = "http://127.0.0.1:" + std::to_string(port_) +
                      "/admin/metadata?mount=/stream&mode=updinfo&song=" + escape(title);
  // One request, which a busy machine may take long to answer.
  return httpStatus(admin, "admin:adminpass", std::chrono::seconds(20)) == 200;
}

void IcecastPeer::stop() {
  for (QProcess* process : {&source_, &server_}) {
    if (process->state() == QProcess::NotRunning) continue;
    process->terminate();
    if (!process->waitForFinished(10000)) {
      process->kill();
      process->waitForFinished(5000);
    }
  }
}
