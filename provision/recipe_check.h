// Everything a recipe names, checked before any module is touched: the image exists and passes
// the image check, the parameter file parses and keeps to the parameter page's limits. The
// SHA-256 of each file is what the run records; the run checks it again after the file was
// sent, so a file replaced meanwhile never passes as the one recorded.
#pragma once

#include "recipe.h"

#include <cstdint>
#include <string>

// Parameter files are small XML; anything beyond this is not one.
constexpr uint64_t kParamFileMaxBytes = 4u * 1024u * 1024u;

struct RecipeFileSums {
    std::string image;  // lower-case hex; empty when the recipe has no image
    std::string parameters;  // likewise for the parameter file
};

// False with one line naming the file and what is wrong.
bool CheckRecipeFiles(const ProvisionRecipe& recipe, RecipeFileSums* sums, std::string* error);
