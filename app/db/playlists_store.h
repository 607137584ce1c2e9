// The statements behind the collections: the load of every collection and its memberships, and the
// writes of the collections notifier. Each runs on the database worker's connection; callers
// group them into transactions.
#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "db/tables/playlists_table.h"
#include "db/tables/tracks_table.h"

namespace sorvella::db {

// Every collection without its tracks, by title (NOCASE) and then by id.
std::vector<Playlist> readPlaylists(Connection& c);
// Every membership as (collection id, track id), by collection and then by sort order. `stop`
// is asked now and then and ends the read early when it answers true.
void readPlaylistMemberships(Connection& c, const std::function<void(qint64, qint64)>& row,
                             const std::function<bool()>& stop = {});

// Whether a collection has this id.
bool playlistExists(Connection& c, qint64 playlistId);
// The collection's mode and the ids of its tracks in order (a track standing twice listed
// twice), or none when no collection has this id.
struct PlaylistMembers {
  PlaylistMode mode = PlaylistMode::trackList;
  std::vector<qint64> trackIds;
};
std::optional<PlaylistMembers> playlistMembers(Connection& c, qint64 playlistId);

// A new collection with only its title given; returns its id.
qint64 insertPlaylist(Connection& c, const QString& title);
// Replaces the collection's memberships by these tracks, in this order.
void replacePlaylistTracks(Connection& c, qint64 playlistId, const std::vector<qint64>& trackIds);
// Each writes one column of the collection with this id; an unknown id changes nothing.
void updatePlaylistTitle(Connection& c, qint64 playlistId, const QString& title);
void updatePlaylistImage(Connection& c, qint64 playlistId, const std::optional<QByteArray>& image);
// Switches the stored mode between track list and albums, whatever was loaded last.
void togglePlaylistMode(Connection& c, qint64 playlistId);
// Deletes the collection; its memberships go with it through the foreign key.
void deletePlaylist(Connection& c, qint64 playlistId);

}  // namespace sorvella::db
