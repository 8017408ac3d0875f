#pragma once

// The general utilities in one include: text tests and quoting, splitting and
// joining, conversions and elapsed times, whole-file text, registry values,
// and the quoted-run and comment primitives. Include the single headers where only one is needed.

#include "core/text/ConvertUtils.h"
#include "core/io/FileUtils.h"
#include "core/text/QuotedRuns.h"
#include "core/settings/RegistryUtils.h"
#include "core/text/SplitUtils.h"
#include "core/text/TextUtils.h"
