#include "Forms.h"

#include "MessageBox.h"
#include "Unit1.h"
#include "f_about_.h"
#include "f_bilder_.h"
#include "f_optionen_.h"
#include "f_select_.h"
#include "f_strminfo_.h"


TForm1* Form1 = nullptr;
Tf_about* f_about = nullptr;
Tf_optionen* f_optionen = nullptr;
Tf_strminfo* f_strminfo = nullptr;
Tf_select* f_select = nullptr;
Tf_bilder* f_bilder = nullptr;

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

// Brings a secondary window up: shown, in front, with the focus.
void Present(QWidget* window) {
  window->show();
  window->raise();
  window->activateWindow();
}

void ConnectAbout() {
  QObject::connect(Form1, &TForm1::AboutRequested, f_about, [] { Present(f_about); });
  QObject::connect(f_about, &Tf_about::CreditsRequested, f_about, [] {
    if (f_bilder) Present(f_bilder);
  });
}

void ConnectOptions() {
  QObject::connect(Form1, &TForm1::OptionsRequested, f_optionen, [] { Present(f_optionen); });
  QObject::connect(f_optionen, &Tf_optionen::SkinApplied, Form1, &TForm1::LoadSkin);
  QObject::connect(f_optionen, &Tf_optionen::AboutRequested, f_about, [] { Present(f_about); });
  QObject::connect(f_optionen, &Tf_optionen::SettingsSaved, Form1, [] {
    Form1->ReadProgramSettings();
    Form1->ReadStreamUrls();
  });
}

void ConnectMainWindow() {
  QObject::connect(Form1, &TForm1::TagDumpRequested, Form1, [](const QByteArray& tagDump) {
    if (f_strminfo) f_strminfo->showTagDump(tagDump);
  });
  QObject::connect(Form1, &TForm1::StreamTypeNeeded, Form1, [] {
    if (f_select) Form1->StreamTypeChosen(AskStreamType(*f_select));
  });
}

}  // namespace

template <class Window>
void Forms::Make(Window*& reference) {
  reference = new Window;
  created_.append(reference);
}

Forms::Forms() {
  Make(Form1);
  ConnectMainWindow();
  if (ProgramEnding()) return;
  Make(f_about);
  ConnectAbout();
  Make(f_optionen);
  ConnectOptions();
  Make(f_strminfo);
  Make(f_select);
  Make(f_bilder);
}

Forms::~Forms() {
  while (!created_.isEmpty()) delete created_.takeLast();
  Form1 = nullptr;
  f_about = nullptr;
  f_optionen = nullptr;
  f_strminfo = nullptr;
  f_select = nullptr;
  f_bilder = nullptr;
}

QStringList Forms::CreatedWindows() const {
  QStringList names;
  for (const QWidget* window : created_) names << QString::fromLatin1(window->metaObject()->className());
  return names;
}
