// elorate: Elo ratings from game results, driven by command lines.
#include <iostream>
#include <string>
#include <vector>

#include "console/CSafeOutputFile.h"
#include "results/CResultSet.h"
#include "results/CResultSetCUI.h"

int main() {
  InstallTemporaryFileCleanup();
  std::cout << "elorate " << ELORATE_VERSION << "\n";
  CResultSet rs;
  std::vector<std::string> vName;
  CResultSetCUI cui(rs, vName, nullptr, CConsoleUI::Modal);
  cui.MainLoop(std::cin, std::cout);
  return 0;
}
