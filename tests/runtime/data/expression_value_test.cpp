#include "runtime/data/expression_value.h"

#include <gtest/gtest.h>
