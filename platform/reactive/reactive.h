// The provider container in one include.
#pragma once

#include "platform/reactive/async_value.h"
#include "platform/reactive/container.h"
#include "platform/reactive/providers.h"
#include "platform/reactive/ref.h"
