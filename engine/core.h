#pragma once
// The engine's core: objects and components, the app and its frame loop, time, run state, the log,
// resources and scene files, stored preferences, atomic files, bounded JSON, crash reports, maths.
// Game code includes this header, never the files under engine/core/.
#include "engine/core/app.h"
#include "engine/core/atomic_file.h"
#include "engine/core/bounded_json.h"
#include "engine/core/crash_report.h"
#include "engine/core/grow.h"
#include "engine/core/json_fields.h"
#include "engine/core/log.h"
#include "engine/core/math.h"
#include "engine/core/number_text.h"
#include "engine/core/object.h"
#include "engine/core/prefs.h"
#include "engine/core/privacy.h"
#include "engine/core/random.h"
#include "engine/core/ref.h"
#include "engine/core/resources.h"
#include "engine/core/run_state.h"
#include "engine/core/scene_file.h"
#include "engine/core/threads.h"
#include "engine/core/time.h"
