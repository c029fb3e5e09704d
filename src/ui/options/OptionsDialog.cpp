#include "OptionsDialog.h"

#include "Config.h"
#include "DisplayText.h"
#include "MessageBox.h"
#include "ProgramFolder.h"
#include "WindowPlacement.h"
#include "Skin.h"

#include <QDir>
#include <QFile>
#include <QMouseEvent>

namespace {

const QString kCaption = QStringLiteral("Optionen");

// kvinfo.txt is read up to this size.
constexpr qint64 kMaxSkinInfoBytes = 64 * 1024;

QDir SkinsFolder() { return QDir(ProgramFolder::file(QStringLiteral("skins"))); }

// Checks item `index` of the group; any other index checks none.
void SelectItem(QButtonGroup* group, int index) {
  group->setExclusive(false);
  for (QAbstractButton* button : group->buttons()) button->setChecked(group->id(button) == index);
  group->setExclusive(true);
}

}  // namespace

OptionsDialog::OptionsDialog(QWidget* parent) : QWidget(parent, Qt::Dialog) {
  setupUi(this);
  setFixedSize(size());
  CentreOnScreen(this);
  PageControl1->setCurrentIndex(0);

  const auto items = [this](QRadioButton* dsl, QRadioButton* modem) {
    auto* group = new QButtonGroup(this);
    group->addButton(dsl, 0);
    group->addButton(modem, 1);
    return group;
  };
  g_autoplayItems = items(g_autoplay_dsl, g_autoplay_modem);
  g_playItems = items(g_play_dsl, g_play_modem);

  i_skin_preview->setCursor(Qt::PointingHandCursor);
  i_skin_preview->installEventFilter(this);
  GroupBox2->installEventFilter(this);
  // The long caption of the volume check box wraps in a label of its own; a
  // click on it ticks the box as a click on a caption does.
  l_volumeclick->installEventFilter(this);
  l_volumeclick->setBuddy(c_volumeclick);

  // Screen readers name each control by its caption or its hint.
  c_volumeclick->setAccessibleName(l_volumeclick->text());
  e_dsl_stream->setAccessibleName(Label1->text());
  e_modem_stream->setAccessibleName(Label2->text());
  e_chat_s_server->setAccessibleName(Label3->text());
  e_chat_s_port->setAccessibleName(Label4->text());
  e_chat_s_pw->setAccessibleName(Label5->text());
  c_chat_tls->setAccessibleName(c_chat_tls->text());
  c_chat_highlight->setAccessibleName(c_chat_highlight->text());
  e_chat_sasl_account->setAccessibleName(GroupBox7->title() + QStringLiteral(": ") + Label7->text());
  e_chat_sasl_pw->setAccessibleName(GroupBox7->title() + QStringLiteral(": ") + Label8->text());
  l_skins->setAccessibleName(GroupBox5->title());
  m_skin_info->setAccessibleName(GroupBox6->title());
  i_skin_preview->setAccessibleName(i_skin_preview->toolTip());
  sb_skin_preview->setAccessibleName(i_skin_preview->toolTip());

  connect(c_autoplay, &QCheckBox::clicked, this, &OptionsDialog::c_autoplayClick);
  connect(l_skins, &QListWidget::itemSelectionChanged, this, &OptionsDialog::l_skinsClick);
  connect(Button4, &QPushButton::clicked, this, &OptionsDialog::Button4Click);
  connect(Button1, &QPushButton::clicked, this, &OptionsDialog::Button1Click);
  connect(Button2, &QPushButton::clicked, this, &OptionsDialog::Button2Click);
  connect(Button3, &QPushButton::clicked, this, &OptionsDialog::Button3Click);
}

void OptionsDialog::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!event->spontaneous()) FormShow();
}

bool OptionsDialog::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    if (watched == i_skin_preview) i_skin_previewClick();
    else if (watched == GroupBox2) GroupBox2Click();
    else if (watched == l_volumeclick) c_volumeclick->toggle();
  }
  return QWidget::eventFilter(watched, event);
}

void OptionsDialog::SetField(QLineEdit* field, const QByteArray& bytes) {
  read_[field] = bytes;
  field->setText(displayText(bytes));
}

QByteArray OptionsDialog::FieldBytes(const QLineEdit* field) const {
  const QByteArray read = read_.value(field);
  return field->text() == displayText(read) ? read : field->text().toUtf8();
}

void OptionsDialog::FormShow() {
  const ProgramSettings config(ProgramFolder::path());
  c_mainwndshow->setChecked(config.zeigeStart());
  c_volumeclick->setChecked(config.volumeMaus());
  c_reconnect->setChecked(config.reconnect());
  c_titelmeldung->setChecked(config.titelMeldung());
  const int autoPlay = config.streamAutoPlay();
  g_autoplay->setEnabled(autoPlay >= 0);
  SelectItem(g_autoplayItems, autoPlay);
  c_autoplay->setChecked(g_autoplay->isEnabled());
  SelectedSkin = config.skinForOptions();
  SkinAtShow = SelectedSkin;
  SelectItem(g_playItems, config.playKlickForOptions());
  SetField(e_chat_s_server, config.socksServer());
  SetField(e_chat_s_port, config.socksPort());
  SetField(e_chat_s_pw, config.socksPassword());
  c_chat_tls->setChecked(config.chatTls());
  SetField(e_chat_sasl_account, config.saslAccount());
  SetField(e_chat_sasl_pw, config.saslPassword());
  c_chat_highlight->setChecked(config.chatHighlight());

  const StationUrls urls(ProgramFolder::path());
  SetField(e_dsl_stream, urls.dslForOptions().value_or(QByteArray()));
  SetField(e_modem_stream, urls.modemForOptions().value_or(QByteArray()));

  const QSignalBlocker quiet(l_skins);
  l_skins->clear();
  const QDir skins = SkinsFolder();
  const QStringList names =
      skins.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                      QDir::Name | QDir::IgnoreCase);
  for (const QString& name : names)
    if (!name.startsWith(QLatin1Char('.')) && QFile::exists(skins.filePath(name + QStringLiteral("/kvskin.bmp"))))
      l_skins->addItem(name);
  const QString selected = displayText(SelectedSkin);
  for (int row = 0; row < l_skins->count(); ++row)
    if (l_skins->item(row)->text().compare(selected, Qt::CaseInsensitive) == 0) {
      l_skins->setCurrentRow(row);
      break;
    }
  l_skinsClick();
}

void OptionsDialog::c_autoplayClick() { g_autoplay->setEnabled(c_autoplay->isChecked()); }

void OptionsDialog::GroupBox2Click() {
  e_dsl_stream->setReadOnly(false);
  e_modem_stream->setReadOnly(false);
}

void OptionsDialog::l_skinsClick() {
  const QListWidgetItem* item = l_skins->currentItem();
  if (!item || !item->isSelected()) {
    preview_ = QPixmap();
    i_skin_preview->clear();
    m_skin_info->clear();
    return;
  }
  SelectedSkin = QFile::encodeName(item->text());
  const QDir skin(SkinsFolder().filePath(item->text()));
  // The picture the window would take, with the same limits; what it
  // refuses shows no preview.
  QString problem;
  preview_ = QPixmap::fromImage(readSkinPicture(skin.filePath(QStringLiteral("kvskin.bmp")), &problem));
  ShowPreview();
  // A skin without a description shows an empty one; a description is a
  // few lines, so only its beginning is read.
  QFile info(skin.filePath(QStringLiteral("kvinfo.txt")));
  m_skin_info->setPlainText(info.open(QIODevice::ReadOnly) ? displayText(info.read(kMaxSkinInfoBytes)) : QString());
}

void OptionsDialog::i_skin_previewClick() {
  PreviewFitted = !PreviewFitted;
  ShowPreview();
}

void OptionsDialog::ShowPreview() {
  if (preview_.isNull()) {
    i_skin_preview->clear();
    return;
  }
  sb_skin_preview->setWidgetResizable(PreviewFitted);
  if (PreviewFitted) {
    i_skin_preview->setPixmap(
        preview_.scaled(sb_skin_preview->maximumViewportSize(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
  } else {
    i_skin_preview->setPixmap(preview_);
    i_skin_preview->resize(preview_.size());
  }
}

void OptionsDialog::Button4Click() {
  const QListWidgetItem* item = l_skins->currentItem();
  if (!item || !item->isSelected()) return;
  SelectedSkin = QFile::encodeName(item->text());
  emit SkinApplied(SelectedSkin);
}

void OptionsDialog::Button1Click() {
  emit SkinApplied(SkinAtShow);
  hide();
}

void OptionsDialog::Button2Click() {
  OptionsSettings settings;
  settings.zeigeStart = c_mainwndshow->isChecked();
  settings.volumeMaus = c_volumeclick->isChecked();
  settings.reconnect = c_reconnect->isChecked();
  settings.titelMeldung = c_titelmeldung->isChecked();
  settings.streamAutoPlay = g_autoplay->isEnabled() ? g_autoplayItems->checkedId() : -1;
  settings.skin = SelectedSkin;
  settings.playKlick = g_playItems->checkedId();
  settings.socksServer = FieldBytes(e_chat_s_server);
  settings.socksPort = FieldBytes(e_chat_s_port);
  settings.socksPassword = FieldBytes(e_chat_s_pw);
  settings.chatTls = c_chat_tls->isChecked();
  settings.saslAccount = FieldBytes(e_chat_sasl_account);
  settings.saslPassword = FieldBytes(e_chat_sasl_pw);
  settings.chatHighlight = c_chat_highlight->isChecked();
  const QByteArray dsl = FieldBytes(e_dsl_stream);
  const QByteArray modem = FieldBytes(e_modem_stream);

  // A line break would end the value early and make the rest a line of its
  // own in the file: such a value is refused before anything is written.
  const std::pair<const QLineEdit*, const QLabel*> fields[] = {
      {e_dsl_stream, Label1}, {e_modem_stream, Label2}, {e_chat_s_server, Label3},
      {e_chat_s_port, Label4}, {e_chat_s_pw, Label5}, {e_chat_sasl_account, Label7}, {e_chat_sasl_pw, Label8}};
  for (const auto& [field, caption] : fields) {
    const QByteArray bytes = FieldBytes(field);
    if (bytes.contains('\r') || bytes.contains('\n') || bytes.contains('\0')) {
      ShowMessageBox(this, QMessageBox::Warning, kCaption,
                     QStringLiteral("Das Feld \"%1\" enthält einen Zeilenumbruch und kann so nicht gespeichert "
                                    "werden.\n\nEs wurde nichts gespeichert.")
                         .arg(caption->text()));
      return;
    }
  }

  // Both files or neither: when the link file cannot be written, the
  // settings file gets back what it held.
  ProgramSettings config(ProgramFolder::path());
  StationUrls urls(ProgramFolder::path());
  const std::optional<QByteArray> configBefore = config.file().fileBytes();
  QString failure;
  if (!config.setOptions(settings)) {
    failure = QDir::toNativeSeparators(config.path()) + QLatin1Char('\n') + config.errorString();
  } else if (!urls.setStreams(dsl, modem)) {
    failure = QDir::toNativeSeparators(urls.path()) + QLatin1Char('\n') + urls.errorString();
    if (!config.file().restoreBytes(configBefore))
      failure += QLatin1Char('\n') + config.errorString();
  }
  if (!failure.isEmpty()) {
    ShowMessageBox(this, QMessageBox::Warning, kCaption,
                   QStringLiteral("Die Einstellungen konnten nicht gespeichert werden!\n\n") + failure);
    return;
  }
  emit SettingsSaved();
  hide();
}

void OptionsDialog::Button3Click() { emit AboutRequested(); }
