#pragma once
#include "kit/ui/Object.h"

// What the lists that open the engine player are to it: they hand themselves over as its
// delegate, and the player keeps the reference without calling it.
class RotateDelegate : public virtual kit::Object {};
