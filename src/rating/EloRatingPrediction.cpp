#include "prediction/CPredictionCUI.h"
#include "rating/CEloRatingCUI.h"

// Opens the prediction interface over this one and runs it until it closes.
void CEloRatingCUI::OpenPrediction(std::istream& in, std::ostream& out) {
  CPredictionCUI cui(*this, Modal);
  cui.MainLoop(in, out);
}
