// Records every event of a IrcClient as one text "Name(arg|arg|...)", so tests
// can compare what happened with a list.
#pragma once

#include <QByteArray>
#include <string>
#include <vector>

#include "IrcClient.h"

class IrcClientEventLog {
 public:
  explicit IrcClientEventLog(IrcClient& engine);

  // Every event in order, onServer included.
  std::vector<std::string> all;
  // The same without onServer, which fires for every line.
  std::vector<std::string> events() const;
  std::vector<std::string> serverLines() const;
  // How many events start with the text (e.g. "Ctcp(").
  int count(const std::string& start) const;
  bool has(const std::string& event) const;
  void clear() { all.clear(); }

 private:
  void add(const char* name, std::initializer_list<QByteArray> args);
};
