/*
 * Builds the text form of the play-queue state by turning each field into a string and handing the
 * list to record, which adds the name and the parentheses.
 */
#include "state/app_state_record.h"

#include "state/record_text.h"

namespace sorvella {

using namespace record_text;

QString AppState::toString() const {
  QStringList queueText;
  for (const Track& t : queue) queueText << t.toString();
  QString playlistText = QStringLiteral("null");
  // An absent playlist prints as null and an empty one as [], so the two stay distinct; an entry
  // shows only its URI.
  if (playlist) {
    QStringList entries;
    for (const auto& e : *playlist) entries << e.uri.toString();
    playlistText = u'[' + entries.join(QStringLiteral(", ")) + u']';
  }
  return record(
      "AppState",
      {"isPlaying: " + boolText(isPlaying),
       "currentTrack: " + (currentTrack ? currentTrack->toString() : QStringLiteral("null")),
       "currentTrackStartTime: " + dateText(currentTrackStartTime),
       "lastScrobbledTrackId: " + numberText(lastScrobbledTrackId), "playlist: " + playlistText,
       "queue: [" + queueText.join(QStringLiteral(", ")) + "]"});
}

}  // namespace sorvella
