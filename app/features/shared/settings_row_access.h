// Reading the settings row once and changing it without waiting, for the pages that edit a
// setting of their own (the home sections, the root sections).
#pragma once

#include <QString>
#include <functional>
#include <memory>

#include "db/tables/app_state_persistence_table.h"
#include "platform/reactive/reactive.h"

namespace sorvella {

// Calls `show` with the settings row once it is loaded (at once when it is), unless `alive`
// has expired by then.
void whenSettingsLoaded(platform::ProviderContainer* container, std::weak_ptr<bool> alive,
                        std::function<void(const AppStatePersistenceData&)> show,
                        const QString& context);

// AppStatePersistence::updateValue with `change` applied to a copy of the current row; the
// write is not awaited.
void changeSettings(platform::ProviderContainer* container,
                    std::function<void(AppStatePersistenceData&)> change, const QString& context);

}  // namespace sorvella
