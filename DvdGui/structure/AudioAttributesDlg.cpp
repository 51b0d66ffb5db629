/*
 * Builds the audio form of the track attributes dialog: it hands the base class the seven record
 * bytes and the choices for the description, then adds one combo per bit field. Each table pairs a
 * caption with the value kept in the record.
 */
#include "DvdGui/structure/AudioAttributesDlg.h"

namespace {

const CTrackAttributesDlg::CItems kDescriptions = {{"not specified", 0},
                                                   {"normal", 1},
                                                   {"for visually impaired", 2},
                                                   {"director comments", 3},
                                                   {"alternate director comments", 4}};
const CTrackAttributesDlg::CItems kCodings = {{"AC3", 0}, {"MPEG1", 2}, {"MPEG2", 3},
                                              {"LPCM", 4}, {"DTS", 6},   {"SDDS", 7}};
const CTrackAttributesDlg::CItems kRates = {{"48Ksps", 0}, {"96Ksps", 1}};
const CTrackAttributesDlg::CItems kChannels = {{" 1 ", 1}, {" 2 ", 2}, {" 3 ", 3},
                                               {" 4 ", 4}, {" 5 ", 5}, {" 6 ", 6}};
const CTrackAttributesDlg::CItems kQuantizations = {{"16bps", 0}, {"20bps", 1}, {"24bps", 2}, {"DRC", 3}};

}  // namespace

CAudioAttributesDlg::CAudioAttributesDlg(const std::uint8_t record[kRecordSize], QWidget* parent)
    : CTrackAttributesDlg(record, kRecordSize, 2, "Audio Track Attributes", "Aud Dlg", kDescriptions, parent) {
  // The last numbers are byte, shift and width: DTS, 6, sits in the top three bits of byte 0 as
  // 0xC0.
  AddCombo("Coding mode", kCodings, 0, 5, 3);
  AddCombo("Sample rate", kRates, 1, 4, 2);
  // The channel count is stored less one.
  AddCombo("Channels", kChannels, 1, 0, 3, 1);
  AddCombo("Quantization", kQuantizations, 1, 6, 2);
}
