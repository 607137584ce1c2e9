/*
 * Feeds the settings screen from the stored settings row and writes its changes back. Reads come
 * in through one subscription, which show() copies into settings_; the getters answer from that
 * copy, with defaults while nothing is loaded. Setters do not touch settings_: they go through
 * update() to the row's notifier, and the new value returns by the subscription. The split
 * characters take a longer way, through a pending text and a timer, and are checked before they
 * are written.
 */
#include "features/settings/settings_state.h"

#include <cmath>

#include "core/hex_color.h"
#include "core/tag_splitter.h"
#include "providers/app_state_persistence.h"
#include "platform/reactive/qml_container.h"

namespace sorvella {

namespace {

using Row = AppStatePersistenceData;

// The callback receives a copy of the current row and returns the whole new one, so a setter
// changes its own field and keeps the rest. Without a container the write is dropped.
void update(platform::ProviderContainer* container, std::function<Row(Row)> change) {
  if (!container) return;
  container->notifier(appStatePersistenceProvider).updateValue([change](const Row& row) {
    return change(row);
  });
}

}  // namespace

SettingsState::SettingsState(QObject* parent, platform::ProviderContainer* container)
    : QObject(parent), container_(platform::containerForQml(container)) {
  splitCharactersPause_.setSingleShot(true);
  splitCharactersPause_.setInterval(kSplitCharactersPauseMs);
  connect(&splitCharactersPause_, &QTimer::timeout, this, &SettingsState::flushSplitCharacters);
  if (!container_) return;
  // The selector narrows the row to the six fields the screen shows. No row yet gives an empty
  // result, which makes loaded() false.
  subscription_ = container_->listenSelect(
      appStatePersistenceProvider,
      [](const platform::AsyncValue<Row>& value) -> std::optional<Shown> {
        if (!value.hasValue()) return std::nullopt;
        const Row& r = *value.value();
        return Shown{r.groupByAlbumArtist, r.splitTags, r.splitTagsCharacters,
                     r.albumGridSize,      r.theme,     r.themeColor};
      },
      [this](const auto&, const std::optional<Shown>& next) { show(next); }, true);
}

SettingsState::~SettingsState() {
  // Leaving the screen within the typing pause would otherwise lose the last edit. The container
  // must therefore still be alive when this object is destroyed.
  flushSplitCharacters();
}

void SettingsState::show(const std::optional<Shown>& shown) {
  settings_ = shown;
  // Only the first loaded row sets the initial text. Later rows, including those written by this
  // screen's own edits, leave it alone, so the field is not given a new first text while the user
  // types.
  if (shown && !initialSplitCharacters_) {
    initialSplitCharacters_ = shown->splitTagsCharacters.value_or(QString());
    emit initialSplitCharactersChanged();
    // A text stored before such texts were refused shows why it is refused now.
    checkSplitCharacters(*initialSplitCharacters_);
  }
  emit changed();
}

bool SettingsState::groupByAlbumArtist() const {
  // Only 1 counts as on; any other stored number reads as off, and so does a row not loaded yet,
  // although Shown itself defaults to 1.
  return settings_ && settings_->groupByAlbumArtist == 1;
}
bool SettingsState::splitTags() const {
  return settings_ && settings_->splitTags == 1;
}
int SettingsState::albumGridSize() const {
  // Three is the answer both before loading and when no size is stored.
  return settings_ && settings_->albumGridSize ? int(*settings_->albumGridSize) : 3;
}
QString SettingsState::theme() const {
  return settings_ && settings_->theme ? *settings_->theme : QStringLiteral("system");
}
QString SettingsState::themeColor() const {
  return settings_ && settings_->themeColor ? *settings_->themeColor : QString();
}
QString SettingsState::splitCharactersHint() const {
  return kDefaultSplitCharacters;
}

const QList<QColor>& SettingsState::swatchColors() {
  // amber, blue, blue grey, cyan, deep orange, deep purple, green, grey,
  // indigo, light blue, light green, orange, pink, purple, red, teal
  static const QList<QColor> colors{
      QColor(0xFF, 0xC1, 0x07), QColor(0x21, 0x96, 0xF3), QColor(0x60, 0x7D, 0x8B),
      QColor(0x00, 0xBC, 0xD4), QColor(0xFF, 0x57, 0x22), QColor(0x67, 0x3A, 0xB7),
      QColor(0x4C, 0xAF, 0x50), QColor(0x9E, 0x9E, 0x9E), QColor(0x3F, 0x51, 0xB5),
      QColor(0x03, 0xA9, 0xF4), QColor(0x8B, 0xC3, 0x4A), QColor(0xFF, 0x98, 0x00),
      QColor(0xE9, 0x1E, 0x63), QColor(0x9C, 0x27, 0xB0), QColor(0xF4, 0x43, 0x36),
      QColor(0x00, 0x96, 0x88),
  };
  return colors;
}

QVariantList SettingsState::themeColors() const {
  QVariantList out;
  for (const QColor& c : swatchColors()) out.append(c);
  return out;
}

void SettingsState::setGroupByAlbumArtist(bool checked) {
  update(container_, [checked](Row r) {
    r.groupByAlbumArtist = checked ? 1 : 0;
    return r;
  });
}

void SettingsState::setSplitTags(bool checked) {
  update(container_, [checked](Row r) {
    r.splitTags = checked ? 1 : 0;
    return r;
  });
}

void SettingsState::checkSplitCharacters(const QString& text) {
  // Trimmed as in flushSplitCharacters(), so the error concerns the text that would be stored, not
  // the spaces around it.
  const QString error = TagSplitter::problemWith(text.trimmed()).value_or(QString());
  if (error == splitCharactersError_) return;
  splitCharactersError_ = error;
  emit splitCharactersErrorChanged();
}

void SettingsState::editSplitCharacters(const QString& text) {
  // The check runs on each edit, so the error shows at once while the write waits.
  checkSplitCharacters(text);
  pendingSplitCharacters_ = text;
  // Starting a running timer restarts it: edits at 0, 300 and 600 ms lead to a single write at
  // 1000 ms.
  splitCharactersPause_.start();
}

void SettingsState::flushSplitCharacters() {
  // A direct call, from QML or the destructor, also cancels the timeout still to come.
  splitCharactersPause_.stop();
  if (!pendingSplitCharacters_) return;
  const QString trimmed = pendingSplitCharacters_->trimmed();
  // Cleared before the validity check, so a refused text is dropped rather than tried again, and
  // the characters stored earlier stay in force.
  pendingSplitCharacters_.reset();
  if (TagSplitter::problemWith(trimmed)) return;
  update(container_, [trimmed](Row r) {
    r.splitTagsCharacters = trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
    return r;
  });
}

void SettingsState::setAlbumGridSize(double value) {
  // NaN and infinity have no integer value, and converting them would be undefined behaviour.
  if (!std::isfinite(value)) return;
  // Cuts towards zero, so 4.9 is stored as 4.
  const qint64 size = qint64(std::trunc(value));
  update(container_, [size](Row r) {
    r.albumGridSize = size;
    return r;
  });
}

void SettingsState::selectTheme(const QString& value) {
  update(container_, [value](Row r) {
    r.theme = value;
    return r;
  });
}

void SettingsState::selectColor(const QColor& color) {
  // Made by the same function as hexOf(), so QML can compare a swatch's hexOf() with themeColor to
  // find the selected one.
  const QString hex = toHex(color);
  update(container_, [hex](Row r) {
    r.themeColor = hex;
    return r;
  });
}

QString SettingsState::hexOf(const QColor& color) const {
  return toHex(color);
}

}  // namespace sorvella
