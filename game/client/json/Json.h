#pragma once
// The whole JSON value model in one include.

#include "game/client/json/JArray.h"
#include "game/client/json/JCollection.h"
#include "game/client/json/JObject.h"
#include "game/client/json/JToken.h"
#include "game/client/json/JValue.h"
