// The module layer's one instance: the engine that the greeting's song plays through.
#ifndef YOLKA_PLAYER_DEFAULT_INSTANCE_H
#define YOLKA_PLAYER_DEFAULT_INSTANCE_H

#include "engine.h"

namespace yolka {

extern Engine default_engine;

}  // namespace yolka

#endif
