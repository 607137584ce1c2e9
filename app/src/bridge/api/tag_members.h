// Visits the 23 members of a Tag in wire order, with their names.
#pragma once

#include "src/bridge/api/tagging_records.h"

namespace sorvella {

// Calls `visit` with each member's name and a reference to it, const if the tag is. decodeTag
// consumes reply bytes in this order, so moving, adding or dropping a line misreads what follows.
// The order is not quite alphabetical: labelFallback2 precedes label, and labelFallback1 follows
// performer.
template <typename TagT, typename Visit>
void forEachTagMember(TagT& t, Visit&& visit) {
  visit("album", t.album);
  visit("albumArtist", t.albumArtist);
  visit("artist", t.artist);
  visit("comment", t.comment);
  visit("composer", t.composer);
  visit("diskNumber", t.diskNumber);
  visit("diskNumberTotal", t.diskNumberTotal);
  visit("flagCompilation", t.flagCompilation);
  visit("genre", t.genre);
  visit("labelFallback2", t.labelFallback2);
  visit("label", t.label);
  visit("lyrics", t.lyrics);
  visit("movement", t.movement);
  visit("movementNumber", t.movementNumber);
  visit("movementNumberTotal", t.movementNumberTotal);
  visit("performer", t.performer);
  visit("labelFallback1", t.labelFallback1);
  visit("rating", t.rating);
  visit("title", t.title);
  visit("trackNumber", t.trackNumber);
  visit("trackNumberTotal", t.trackNumberTotal);
  visit("work", t.work);
  visit("year", t.year);
}

}  // namespace sorvella
