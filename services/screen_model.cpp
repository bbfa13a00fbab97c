#include "services/screen_model.h"
