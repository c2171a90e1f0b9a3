#pragma once
// The engine's rendering: meshes, materials, textures, sprites, cameras, lights, particles,
// animators, render textures, images and screenshots.
// Game code includes this header, never the files under engine/render/.
#include "engine/render/animator.h"
#include "engine/render/camera.h"
#include "engine/render/image.h"
#include "engine/render/light.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particles.h"
#include "engine/render/primitives.h"
#include "engine/render/quad_batch.h"
#include "engine/render/render_texture.h"
#include "engine/render/render_texture_size.h"
#include "engine/render/renderer.h"
#include "engine/render/screenshot.h"
#include "engine/render/sprite.h"
#include "engine/render/texture.h"
#include "engine/render/texture_request.h"
