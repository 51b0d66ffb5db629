/*
 * Configures the shared track attribute dialog for 6-byte sub-picture records.
 */
#include "DvdGui/structure/SubpictureAttributesDlg.h"

namespace {

// The numbers are the values stored in byte 5; a value without an item, such as 4, stays in the
// record until the user picks another.
const CTrackAttributesDlg::CItems kDescriptions = {
    {"not specified", 0},      {"normal", 1},           {"large", 2},  {"children", 3},
    {"normal captions", 5},    {"large captions", 6},   {"childrens captions", 7},
    {"forced", 9},             {"director comments", 13}, {"large director comments", 14},
    {"director comments for children", 15}};

}  // namespace

CSubpictureAttributesDlg::CSubpictureAttributesDlg(const std::uint8_t record[kRecordSize], QWidget* parent)
    : CTrackAttributesDlg(record, kRecordSize, 0, "Subpicture Track Attributes", "Sub Dlg", kDescriptions, parent) {}
