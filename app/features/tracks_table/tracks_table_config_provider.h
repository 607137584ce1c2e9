// `tracksTableConfigProvider`: the configuration shared by every tracks-table view, loaded
// from the settings row when first watched and written back there on every change.
#pragma once

#include <memory>

#include "features/tracks_table/tracks_table_key.h"
#include "platform/reactive/reactive.h"
#include "providers/tracks_table/tracks_table_configuration.h"

namespace sorvella {

class TracksTableConfig : public platform::Notifier<TracksTableConfiguration> {
 public:
  TracksTableConfiguration build(platform::Ref& ref) override;

  // One drag update of the separator right of column `index` in the view of `tableKey`;
  // nothing when that view is not laid out.
  void resizeColumn(int index, const TracksTableKey& tableKey, double dx);
  void toggleColumn(TrackTableColumn column);
  void dropColumn(TrackTableColumn dragged, TrackTableColumn target);
  // A header click; Shift held adds a key or flips one in place.
  void setSortField(TrackTableColumn column);

 private:
  void changed(const std::optional<TracksTableConfiguration>& previous,
               const TracksTableConfiguration& next);
  static QCoro::Task<void> load(TracksTableConfig* self, std::shared_ptr<bool> alive);
  void store(const TracksTableConfiguration& config);

  std::shared_ptr<bool> alive_;
};

inline const auto tracksTableConfigProvider =
    platform::NotifierProvider<TracksTableConfig>::autoDispose("tracksTableConfigProvider");

}  // namespace sorvella
