#include "Forms.h"

#include "MessageBox.h"
#include "Unit1.h"
#include "f_chat_.h"
#include "f_irccodes_.h"
#include "f_select_.h"
#include "f_strminfo_.h"


TForm1* Form1 = nullptr;
Tf_chat* f_chat = nullptr;
Tf_strminfo* f_strminfo = nullptr;
Tf_irccodes* f_irccodes = nullptr;
Tf_select* f_select = nullptr;

namespace {

TForm1::StreamType AskStreamType(Tf_select& dialog) {
  switch (dialog.exec()) {
    case Tf_select::ResultDsl:
      return TForm1::StreamType::Dsl;
    case Tf_select::ResultModem:
      return TForm1::StreamType::Modem;
    case Tf_select::ResultNone:
      return TForm1::StreamType::NoConnection;
    default:
      return TForm1::StreamType::Undecided;
  }
}

void ConnectMainWindow() {
  QObject::connect(Form1, &TForm1::TagDumpRequested, Form1, [](const QByteArray& tagDump) {
    if (f_strminfo) f_strminfo->showTagDump(tagDump);
  });
  QObject::connect(Form1, &TForm1::StreamTypeNeeded, Form1, [] {
    if (f_select) Form1->StreamTypeChosen(AskStreamType(*f_select));
  });
}

// The chat reaches the player window and its colour-code help through here.
void ConnectChatWindows() {
  QObject::connect(Form1, &TForm1::ChatRequested, f_chat, [] {
    f_chat->show();
    f_chat->raise();
    f_chat->activateWindow();
  });
  QObject::connect(f_chat, &Tf_chat::PlayerWindowRequested, Form1, &TForm1::Fensterzeigen1Click);
  QObject::connect(f_chat, &Tf_chat::ColorCodeHelpRequested, f_irccodes, &Tf_irccodes::ShowAt);
  QObject::connect(f_chat, &Tf_chat::ColorCodeHelpDismissed, f_irccodes, &QWidget::hide);
}

}  // namespace

template <class Window, class... Arguments>
void Forms::Make(Window*& reference, const Arguments&... arguments) {
  reference = new Window(arguments...);
  created_.append(reference);
}

Forms::Forms() {
  Make(Form1);
  ConnectMainWindow();
  if (ProgramEnding()) return;
  Make(f_chat, Form1->PlayerName);
  Make(f_strminfo);
  Make(f_irccodes);
  ConnectChatWindows();
  Make(f_select);
}

Forms::~Forms() {
  while (!created_.isEmpty()) delete created_.takeLast();
  Form1 = nullptr;
  f_chat = nullptr;
  f_strminfo = nullptr;
  f_irccodes = nullptr;
  f_select = nullptr;
}

QStringList Forms::CreatedWindows() const {
  QStringList names;
  for (const QWidget* window : created_) names << QString::fromLatin1(window->metaObject()->className());
  return names;
}
