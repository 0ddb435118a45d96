// synthsky's star list (stars.tbl): the sky position and injected flux of
// every star, as the main job's checks read it.
#pragma once

#include <string>
#include <vector>

struct ListedStar {
  double ra = 0.0, dec = 0.0;  // [deg]
  double flux = 0.0;           // injected flux in each frame that holds it
  int id = 0;                  // the star's id (0 when the list has no id column)
};

// read_star_list: the rows of a table with the columns ra, dec and flux
// (and id, when it has one).
// Throws std::runtime_error when the table or a row cannot be read.
std::vector<ListedStar> read_star_list(const std::string& path);
