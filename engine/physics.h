#pragma once
// The engine's physics over Bullet: bodies, colliders, ray casts, contacts.
// Game code includes this header, never the files under engine/physics/.
#include "engine/physics/physics.h"
