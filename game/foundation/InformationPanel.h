#pragma once
#include "game/foundation/GenericPanel.h"

// The information panel shown from the main menu: a plain panel.
class InformationPanel : public GenericPanel {};
