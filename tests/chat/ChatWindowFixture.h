// A chat window made on a kvconfig.ini the test writes, and its view read
// back as the user sees it.
#pragma once

#include <QByteArray>
#include <QStringList>
#include <memory>
#include <optional>

#include "f_chat_.h"

// Replaces kvconfig.ini in the program folder.
void WriteConfig(const QByteArray& contents);
// A key of kvconfig.ini as it is on disk now.
std::optional<QByteArray> ConfigValue(const QByteArray& section, const QByteArray& key);
// The view's lines without their time prefix.
QStringList ViewLines(const Tf_chat& chat);
// The user list as shown.
QStringList ShownUsers(const Tf_chat& chat);
// The visible focusable controls of window that have no accessible name.
QStringList UnnamedControls(const QWidget& window);
// Waits until the view holds line (without prefix).
[[nodiscard]] bool WaitForLine(const Tf_chat& chat, const QString& line);
