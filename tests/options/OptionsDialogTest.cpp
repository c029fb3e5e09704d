// The options dialog against real files in a scratch program folder.
#include "OptionsDialog.h"
#include "ProgramFolder.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Each test starts from an empty program folder. A timer looks for a modal message box every 10
// ms, checks that it shows plain text, records its text in boxes_ and presses OK, so warnings
// never block a test and the tests can check what was said.
class OptionsTest : public testing::Test {
 protected:
  void SetUp() override {
    QDir(folder()).removeRecursively();
    QDir().mkpath(folder());
    // Message boxes are answered as they open, and remembered.
    connect_ = QObject::connect(&answerer_, &QTimer::timeout, [this] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        EXPECT_EQ(box->textFormat(), Qt::PlainText);
        boxes_ << box->text();
        box->button(QMessageBox::Ok)->click();
      }
    });
    answerer_.start(10);
  }
  void TearDown() override {
    // Removes the read-only mark that one test puts on kvurls.ini before the folder is deleted.
    QFile::setPermissions(path("kvurls.ini"), QFile::ReadOwner | QFile::WriteOwner);
    QDir(folder()).removeRecursively();
  }

  static QString folder() { return ProgramFolder::path(); }
  static QString path(const QString& name) { return QDir(folder()).filePath(name); }
  // Creates the parent folders first, so skin files can go into folders that do not exist yet; an
  // existing file is replaced, not appended to.
  static void write(const QString& name, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path(name)).path());
    QFile file(path(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << name;
    file.write(bytes);
  }
  static QByteArray read(const QString& name) {
    QFile file(path(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
  }
  // A skin is a folder under skins holding kvskin.bmp; this writes one filled picture of the given
  // size.
  static void picture(const QString& skin, QSize size) {
    QDir().mkpath(path("skins/" + skin));
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    ASSERT_TRUE(image.save(path("skins/" + skin + "/kvskin.bmp"), "BMP"));
  }
  // Clicks two pixels in from the widget's top left corner.
  static void click(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(2, 2)); }
  static QStringList listed(const OptionsDialog& d) {
    QStringList names;
    for (int row = 0; row < d.skinList->count(); ++row) names << d.skinList->item(row)->text();
    return names;
  }

  QTimer answerer_;
  QMetaObject::Connection connect_;
  QStringList boxes_;
};

// One dialog serves all cases, and each show reads the files again. Stream_Auto_Play holds the
// chosen autoplay button, 0 or 1, with autoplay on; with no value, autoplay is off and no button
// is chosen. The single byte \xe4 reads as ä.
TEST_F(OptionsTest, ShowingReadsEveryFieldFromTheFiles) {
  struct Case {
    const char* name;
    QByteArray config, urls;
    bool mainWindow, volumeClick, reconnect, autoplay;
    int autoplayItem, playItem;
    QString server, port, password, dsl, modem;
  };
  const Case cases[] = {
      {"no files: the dialog's defaults", "", "", true, false, true, false, -1, 0, "", "", "", "", ""},
      {"every key set",
       "[Programm]\nZeige_Start=0\nVolume_Maus=1\nStream_Auto_Play=1\nPlayKlick=1\nReconnect=0\n"
       "[Chat]\nSOCKS-Server=proxy.example\nSOCKS-Port=1080\nSOCKS-PW=gehe\xe4m\n",
       "[Stream]\nDSL=http://dsl/\nModem=http://modem/\n", false, true, false, true, 1, 1, "proxy.example", "1080",
       "geheäm", "http://dsl/", "http://modem/"},
      {"PlayKlick -1 selects nothing", "[Programm]\nPlayKlick=-1\nStream_Auto_Play=0\n", "[Stream]\n", true, false,
       true, true, 0, -1, "", "", "", "", ""},
  };
  OptionsDialog dialog;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write("kvconfig.ini", c.config);
    write("kvurls.ini", c.urls);
    dialog.show();
    EXPECT_EQ(dialog.showAtStartCheck->isChecked(), c.mainWindow);
    EXPECT_EQ(dialog.volumeClickCheck->isChecked(), c.volumeClick);
    EXPECT_EQ(dialog.reconnectCheck->isChecked(), c.reconnect);
    EXPECT_EQ(dialog.autoplayCheck->isChecked(), c.autoplay);
    EXPECT_EQ(dialog.autoplayGroup->isEnabled(), c.autoplay);
    EXPECT_EQ(dialog.autoplayButtons->checkedId(), c.autoplayItem);
    EXPECT_EQ(dialog.playButtons->checkedId(), c.playItem);
    EXPECT_EQ(dialog.socksServerEdit->text(), c.server);
    EXPECT_EQ(dialog.socksPortEdit->text(), c.port);
    EXPECT_EQ(dialog.socksPasswordEdit->text(), c.password);
    EXPECT_EQ(dialog.dslStreamEdit->text(), c.dsl);
    EXPECT_EQ(dialog.modemStreamEdit->text(), c.modem);
    EXPECT_EQ(dialog.selectedSkin, "standard");
    dialog.hide();
  }
  // Title, size and first page still hold after the cases, and no case raised a message box.
  EXPECT_EQ(dialog.windowTitle(), "Optionen");
  EXPECT_EQ(dialog.size(), QSize(496, 443));
  EXPECT_EQ(dialog.pages->currentIndex(), 0);
  EXPECT_TRUE(boxes_.isEmpty());
}

// Only folders that hold kvskin.bmp are listed: the empty folder, the folder starting with a dot
// and the loose bmp file are not. The stored name STANDARD selects standard, and its description,
// stored with the byte \xfc, shows ü.
TEST_F(OptionsTest, TheSkinListShowsFoldersWithAPictureWithPreviewAndDescription) {
  picture("standard", {300, 110});
  write("skins/standard/kvinfo.txt", "Die Standard-Haut \xfc");
  picture("Blau", {640, 480});  // no description
  QDir().mkpath(path("skins/leer"));
  picture(".versteckt", {10, 10});
  write("skins/datei.bmp", "no folder");
  write("kvconfig.ini", "[Programm]\nSkin=STANDARD\n");

  OptionsDialog dialog;
  dialog.show();
  EXPECT_EQ(listed(dialog), QStringList({"Blau", "standard"}));
  ASSERT_NE(dialog.skinList->currentItem(), nullptr);
  EXPECT_EQ(dialog.skinList->currentItem()->text(), "standard");
  EXPECT_EQ(dialog.skinInfoView->toPlainText(), "Die Standard-Haut ü");
  ASSERT_FALSE(dialog.skinPreview->pixmap().isNull());
  EXPECT_EQ(dialog.selectedSkin, "standard");

  // Row 0 is Blau; choosing it changes the selection at once, and a skin without kvinfo.txt shows
  // an empty description.
  dialog.skinList->setCurrentRow(0);
  EXPECT_EQ(dialog.selectedSkin, "Blau");
  EXPECT_TRUE(dialog.skinInfoView->toPlainText().isEmpty());
  EXPECT_TRUE(boxes_.isEmpty());
  // Fitted into the box, then its natural size on a click, then fitted again.
  const QSize box = dialog.skinPreviewScroll->maximumViewportSize();
  // Fitting keeps the aspect: one side fills the box and neither goes beyond it.
  EXPECT_TRUE(dialog.skinPreview->pixmap().width() == box.width() ||
              dialog.skinPreview->pixmap().height() == box.height());
  EXPECT_LE(dialog.skinPreview->pixmap().width(), box.width());
  EXPECT_LE(dialog.skinPreview->pixmap().height(), box.height());
  click(dialog.skinPreview);
  EXPECT_EQ(dialog.skinPreview->pixmap().size(), QSize(640, 480));
  click(dialog.skinPreview);
  EXPECT_LE(dialog.skinPreview->pixmap().width(), box.width());
}

// Skins go by name without regard to case, as the folders of a station's
// files are named by hand; the stored name picks its skin in any case.
TEST_F(OptionsTest, SkinsAreSortedAndSelectedIgnoringCase) {
  // Listed as apple, kapsel, Mango, Zebra whatever the case of the first letter, and each stored
  // spelling finds its folder.
  for (const char* name : {"Zebra", "apple", "Mango", "kapsel"}) picture(name, {30, 10});
  const std::pair<const char*, const char*> stored[] = {{"APPLE", "apple"}, {"zebra", "Zebra"}, {"Kapsel", "kapsel"}};
  OptionsDialog dialog;
  for (const auto& [name, selected] : stored) {
    SCOPED_TRACE(name);
    write("kvconfig.ini", QByteArray("[Programm]\nSkin=") + name + "\n");
    dialog.show();
    EXPECT_EQ(listed(dialog), QStringList({"apple", "kapsel", "Mango", "Zebra"}));
    ASSERT_NE(dialog.skinList->currentItem(), nullptr);
    EXPECT_EQ(dialog.skinList->currentItem()->text(), selected);
    dialog.hide();
  }
}

// A skin folder is anyone's download: a huge description or a picture
// beyond the window's limits neither floods the dialog nor shows.
TEST_F(OptionsTest, AHugeDescriptionIsCutAndAnOversizedPictureHasNoPreview) {
  // 4097 pixels is one wider than grenze's 4096, which still shows; 200 KiB of description are cut
  // to 64 * 1024 = 65536 characters. In sorted order grenze is row 0.
  picture("riesig", {4097, 8});
  write("skins/riesig/kvinfo.txt", QByteArray(200 * 1024, 'x'));
  picture("grenze", {4096, 8});
  write("kvconfig.ini", "[Programm]\nSkin=riesig\n");
  OptionsDialog dialog;
  dialog.show();
  ASSERT_EQ(dialog.selectedSkin, "riesig");
  EXPECT_EQ(dialog.skinInfoView->toPlainText().size(), 64 * 1024);
  EXPECT_TRUE(dialog.skinPreview->pixmap().isNull());
  dialog.skinList->setCurrentRow(0);
  ASSERT_EQ(dialog.selectedSkin, "grenze");
  EXPECT_FALSE(dialog.skinPreview->pixmap().isNull());
}

// The edit holds the real text but shows seven mask characters, one for each character of hunter2.
TEST_F(OptionsTest, TheProxyPasswordIsNotShown) {
  write("kvconfig.ini", "[Chat]\nSOCKS-PW=hunter2\n");
  OptionsDialog dialog;
  dialog.show();
  EXPECT_EQ(dialog.socksPasswordEdit->text(), "hunter2");
  EXPECT_EQ(dialog.socksPasswordEdit->echoMode(), QLineEdit::Password);
  EXPECT_EQ(dialog.socksPasswordEdit->displayText().size(), 7);
  EXPECT_FALSE(dialog.socksPasswordEdit->displayText().contains("hunter")) << dialog.socksPasswordEdit->displayText();
}

// With nothing listed, applying a skin emits no signal.
TEST_F(OptionsTest, WithoutASkinsFolderTheListIsEmpty) {
  OptionsDialog dialog;
  dialog.show();
  EXPECT_EQ(dialog.skinList->count(), 0);
  EXPECT_TRUE(dialog.skinPreview->pixmap().isNull());
  QSignalSpy applied(&dialog, &OptionsDialog::skinApplied);
  dialog.applySkinButton->click();
  EXPECT_EQ(applied.count(), 0);
}

// Every key is written in a fixed order with CRLF line ends. Autoplay stays off, so
// Stream_Auto_Play is -1 although the modem button was picked; the skin is kapsel, row 0, although
// it was never applied. Texts go out as UTF-8 and read back the same.
TEST_F(OptionsTest, OkWritesTheKeysInTheirOrderAndSaysSo) {
  picture("standard", {300, 110});
  picture("kapsel", {340, 120});
  write("kvurls.ini", "[Stream]\r\n[News]\r\nurl=http://news/\r\n");
  OptionsDialog dialog;
  QSignalSpy saved(&dialog, &OptionsDialog::settingsSaved);
  dialog.show();
  // No playChoice key: DSL is selected, and OK stores it.
  EXPECT_EQ(dialog.playButtons->checkedId(), 0);
  dialog.volumeClickCheck->setChecked(true);
  dialog.titleNotificationCheck->setChecked(true);
  dialog.autoplayModemRadio->setChecked(true);  // shown, but autoplay stays off
  dialog.skinList->setCurrentRow(0);            // chosen without "Skin übernehmen"
  dialog.socksServerEdit->setText("proxy");
  dialog.socksPortEdit->setText("1080");
  dialog.socksPasswordEdit->setText("pässwort");
  EXPECT_FALSE(dialog.chatTlsCheck->isChecked());
  dialog.chatTlsCheck->setChecked(true);
  EXPECT_EQ(dialog.saslAccountEdit->text(), "");
  EXPECT_EQ(dialog.saslPasswordEdit->echoMode(), QLineEdit::Password);  // typed, not shown
  EXPECT_EQ(QAccessible::queryAccessibleInterface(dialog.saslAccountEdit)->text(QAccessible::Name),
            "Anmeldung beim Chat-Server (SASL): Konto");
  EXPECT_EQ(QAccessible::queryAccessibleInterface(dialog.saslPasswordEdit)->text(QAccessible::Name),
            "Anmeldung beim Chat-Server (SASL): Passwort");
  dialog.saslAccountEdit->setText("radiofan");
  dialog.saslPasswordEdit->setText("s3cr\xc3\xa9t");
  EXPECT_TRUE(dialog.highlightCheck->isChecked());
  EXPECT_EQ(QAccessible::queryAccessibleInterface(dialog.highlightCheck)->text(QAccessible::Name),
            "Zeilen mit meinem Nick hervorheben und melden");
  dialog.highlightCheck->setChecked(false);
  // The stream addresses stay read-only until their group is clicked.
  click(dialog.streamUrlsGroup);
  EXPECT_FALSE(dialog.dslStreamEdit->isReadOnly());
  dialog.dslStreamEdit->setText("http://dsl/");
  dialog.okButton->click();

  EXPECT_EQ(read("kvconfig.ini"),
            "[Programm]\r\nZeige_Start=1\r\nVolume_Maus=1\r\nStream_Auto_Play=-1\r\nSkin=kapsel\r\nPlayKlick=0\r\n"
            "Reconnect=1\r\nTitelMeldung=1\r\n"
            "[Chat]\r\nSOCKS-Server=proxy\r\nSOCKS-Port=1080\r\nSOCKS-PW=p\xc3\xa4sswort\r\nTLS=1\r\n"
            "SASL-Account=radiofan\r\nSASL-Passwort=s3cr\xc3\xa9t\r\nHervorheben=0\r\n");
  // The other sections of kvurls.ini are kept after the rewritten Stream section, and an empty
  // Modem is still written.
  EXPECT_EQ(read("kvurls.ini"), "[Stream]\r\nDSL=http://dsl/\r\nModem=\r\n[News]\r\nurl=http://news/\r\n");
  // The file with the passwords is not readable by group or others.
  EXPECT_EQ(QFile::permissions(path("kvconfig.ini")) & (QFile::ReadOther | QFile::ReadGroup), 0);
  EXPECT_EQ(saved.count(), 1);
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_TRUE(boxes_.isEmpty());
  // Showing the dialog again reads back what OK stored.
  dialog.show();
  EXPECT_TRUE(dialog.chatTlsCheck->isChecked());
  EXPECT_EQ(dialog.saslAccountEdit->text(), "radiofan");
  EXPECT_EQ(dialog.saslPasswordEdit->text(), QString::fromUtf8("s3cr\xc3\xa9t"));
  EXPECT_FALSE(dialog.highlightCheck->isChecked());
}

// Apply emits the chosen skin; Cancel emits the stored one again to undo it, two signals in all,
// and neither writes a file.
TEST_F(OptionsTest, ApplyAndCancelPutBackTheStoredSkinAndWriteNothing) {
  picture("standard", {300, 110});
  picture("kapsel", {340, 120});
  write("kvconfig.ini", "[Programm]\nSkin=standard\n");
  OptionsDialog dialog;
  QSignalSpy applied(&dialog, &OptionsDialog::skinApplied);
  dialog.show();
  dialog.skinList->setCurrentRow(0);
  dialog.applySkinButton->click();
  dialog.cancelButton->click();
  ASSERT_EQ(applied.count(), 2);
  EXPECT_EQ(applied[0][0].toByteArray(), "kapsel");
  EXPECT_EQ(applied[1][0].toByteArray(), "standard");
  EXPECT_FALSE(dialog.isVisible());

  // The close box hides too, and keeps what was applied.
  dialog.show();
  dialog.skinList->setCurrentRow(0);
  dialog.applySkinButton->click();
  // The close box hides without emitting anything, so the applied kapsel stays and the count stays
  // at three; kvurls.ini is never created.
  dialog.close();
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(applied.count(), 3);
  EXPECT_EQ(read("kvconfig.ini"), "[Programm]\nSkin=standard\n");
  EXPECT_EQ(read("kvurls.ini"), "<none>");
}

// A line break inside a value would add lines to the file, here a second Stream section, so OK
// refuses it with a message, writes neither file and leaves the dialog open for a correction.
TEST_F(OptionsTest, AValueThatCannotBeStoredOrAFailedWriteChangesNoFile) {
  const QByteArray config = "[Programm]\nSkin=standard\n[Chat]\nSOCKS-Server=alt\n";
  const QByteArray urls = "[Stream]\nDSL=http://alt/\n";
  write("kvconfig.ini", config);
  write("kvurls.ini", urls);
  OptionsDialog dialog;
  QSignalSpy saved(&dialog, &OptionsDialog::settingsSaved);
  dialog.show();

  // Called directly, with the same effect as clicking the group: the address edits become
  // writable.
  dialog.onStreamUrlsClicked();
  dialog.dslStreamEdit->setText("http://neu/\r\n[Stream]\r\nDSL=http://fremd/");
  dialog.socksServerEdit->setText("neu");
  dialog.okButton->click();
  ASSERT_EQ(boxes_.size(), 1);
  EXPECT_TRUE(boxes_[0].contains("\"DSL-Stream\" enthält einen Zeilenumbruch")) << boxes_[0];
  EXPECT_EQ(read("kvconfig.ini"), config);
  EXPECT_EQ(read("kvurls.ini"), urls);
  EXPECT_TRUE(dialog.isVisible());

  // kvurls.ini marked read-only: kvconfig.ini, written first, is put back.
  dialog.dslStreamEdit->setText("http://neu/");
  // kvconfig.ini is written before kvurls.ini, so a failure on the second has to restore the
  // first; the message names the file, and settingsSaved is never emitted.
  ASSERT_TRUE(QFile::setPermissions(path("kvurls.ini"), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
  dialog.okButton->click();
  ASSERT_EQ(boxes_.size(), 2);
  EXPECT_TRUE(boxes_[1].startsWith("Die Einstellungen konnten nicht gespeichert werden!\n\n")) << boxes_[1];
  EXPECT_TRUE(boxes_[1].contains("kvurls.ini")) << boxes_[1];
  EXPECT_EQ(read("kvconfig.ini"), config);
  EXPECT_EQ(read("kvurls.ini"), urls);
  EXPECT_EQ(saved.count(), 0);
  EXPECT_TRUE(dialog.isVisible());
}

// Labels, buttons, line edits and scroll areas that the dialog shows must carry a name for screen
// readers.
TEST_F(OptionsTest, EveryControlHasAnAccessibleName) {
  OptionsDialog dialog;
  dialog.show();
  for (QWidget* control : dialog.findChildren<QWidget*>()) {
    if (!control->isVisibleTo(&dialog) ||
        qobject_cast<QLabel*>(control) == nullptr && !control->inherits("QAbstractButton") &&
            !control->inherits("QLineEdit") && !control->inherits("QAbstractScrollArea"))
      continue;
    if (control->parent() && control->parent()->inherits("QAbstractScrollArea")) continue;  // scroll bars, viewports
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(control);
    ASSERT_NE(face, nullptr);
    EXPECT_FALSE(face->text(QAccessible::Name).isEmpty()) << control->objectName();
  }
}

}  // namespace
