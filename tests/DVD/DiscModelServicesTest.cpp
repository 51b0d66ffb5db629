// The disc model's services that the views, the navigation player and the debugger use, each named
// once: a service that is renamed or removed breaks this file's build before it breaks a view.
// Overloaded services are named by the form the views call.
#include <gtest/gtest.h>

#include "DVD/check/BreakpointCollector.h"
#include "DVD/check/DvdChecker.h"
#include "DVD/check/DvdProblem.h"
#include "DVD/commands/CommandGroup.h"
#include "DVD/commands/NavCommand.h"
#include "DVD/commands/NavCommandText.h"
#include "DVD/edit/Clipboard.h"
#include "DVD/ifo/AddressTables.h"
#include "DVD/ifo/DVDTypes.h"
#include "DVD/ifo/ParentalManagementTable.h"
#include "DVD/ifo/ParentalTable.h"
#include "DVD/ifo/PgcIfoRecords.h"
#include "DVD/ifo/SectorMap.h"
#include "DVD/ifo/StreamAttributes.h"
#include "DVD/ifo/TextDataBlock.h"
#include "DVD/ifo/TimeCode.h"
#include "DVD/ifo/TimeMapRecords.h"
#include "DVD/node/CheckItem.h"
#include "DVD/node/CommandDomain.h"
#include "DVD/node/DvdChange.h"
#include "DVD/node/DvdNode.h"
#include "DVD/node/DvdVisitor.h"
#include "DVD/node/NodeArray.h"
#include "DVD/node/ProblemList.h"
#include "DVD/node/ScopedChange.h"
#include "DVD/tree/CellRangeList.h"
#include "DVD/tree/CellRangeRegistry.h"
#include "DVD/tree/CommandTarget.h"
#include "DVD/tree/Dvd.h"
#include "DVD/tree/LanguageUnit.h"
#include "DVD/tree/LanguageUnitList.h"
#include "DVD/tree/Pgc.h"
#include "DVD/tree/PgcBlock.h"
#include "DVD/tree/PgcBlockList.h"
#include "DVD/tree/PgcList.h"
#include "DVD/tree/Title.h"
#include "DVD/tree/TitleList.h"
#include "DVD/tree/Vmg.h"
#include "DVD/tree/VmgTitles.h"
#include "DVD/tree/Vts.h"
#include "DVD/vob/AngleBlock.h"
#include "DVD/vob/BlockCellIndex.h"
#include "DVD/vob/BlockDataStream.h"
#include "DVD/vob/ButtonSet.h"
#include "DVD/vob/DiskVobFile.h"
#include "DVD/vob/HighlightInfo.h"
#include "DVD/vob/NavPack.h"
#include "DVD/vob/StillFrameSource.h"
#include "DVD/vob/StockImages.h"
#include "DVD/vob/VobCell.h"
#include "DVD/vob/VobData.h"
#include "DVD/vob/button.h"
#include "Shared/BmpFile.h"
#include "Shared/BraceText.h"
#include "Shared/ByteOrder.h"
#include "Shared/Callback.h"
#include "Shared/CritSec.h"
#include "Shared/DataStream.h"
#include "Shared/DynArray.h"
#include "Shared/LogCtrl.h"
#include "Shared/MessageSink.h"
#include "Shared/MpegProgramStream.h"
#include "Shared/PlainString.h"
#include "Shared/ProgressSink.h"
#include "Shared/SequentialReader.h"
#include "Shared/StringHelpers.h"
#include "Shared/WorkerThread.h"
#include "Shared/dataAccess.h"
#include "navplayer/PlayerSettings.h"

// sizeof needs a complete type, so this fails when T is renamed, removed or only forward-declared.
// It makes no variable, so naming a type twice still compiles.
#define NAME_TYPE(T) static_assert(sizeof(T) > 0)
// The variable's name is pasted from class and member: CPgc and Clone give CPgc_Clone, and the
// same pair twice in one function is a redeclaration error. auto takes whatever type the address
// has, so a changed signature still compiles, but a member that gains an overload does not,
// because auto cannot choose between them. Such an entry has to move to NAME_OVERLOAD. Access
// counts as well, since the address is taken from outside the class.
#define NAME_MEMBER(C, M) [[maybe_unused]] auto C##_##M = &C::M
// The same for a free function: AddCopiedPgc gives the variable AddCopiedPgc_fn. F must be a plain
// name without a namespace in front, because it becomes the start of an identifier.
#define NAME_FUNCTION(F) [[maybe_unused]] auto F##_fn = &F
// Takes the address of a global object. Its type is deduced, so the type may change without
// breaking the entry, but the name may not.
#define NAME_OBJECT(O) [[maybe_unused]] auto* O##_object = &O
// The cast picks one overload and thereby fixes its parameters, its return type and, for a member,
// its const. The type is the variadic part so that a comma outside parentheses, as in a template
// argument list, would not split it. No variable is made: (void) discards the pointer, and a
// repeated entry is not caught.
#define NAME_OVERLOAD(address, ...) (void)static_cast<__VA_ARGS__>(address)

// The command a worker's body answers is named from a worker.
struct NamesProtectedMembers : CWorkerThread {
  using CWorkerThread::ReplyCommand;
};

// Everything here is decided at build time: the body takes addresses and sizes and calls none of
// the services, so the order of the entries has no effect. Up to CWorkerThread they go mostly by
// class; after it they go by the name of the service, whatever its class. One class can therefore
// have entries in both parts, and both are worth searching before adding one.
TEST(DiscModelServices, EveryServiceIsThere) {
  // The test has no run-time expectation and passes once the program has been built and started.
  SUCCEED();
  // Lookup through a class also finds members inherited from a base, so such an entry shows that
  // the service can be reached through CDvdNode, not that CDvdNode itself declares it.
  NAME_MEMBER(CDvdNode, Accept);
  // Free functions are found by their unqualified names, so moving one into a namespace breaks its
  // entry unless a using declaration brings it back.
  NAME_FUNCTION(AddCopiedCommand);
  NAME_FUNCTION(AddCopiedPgc);
  NAME_FUNCTION(AddCopiedTitleSet);
  NAME_FUNCTION(AudioCodeExtensionText);
  NAME_FUNCTION(AudioFormatName);
  NAME_FUNCTION(AudioPesStreamId);
  NAME_FUNCTION(AudioStreamIdText);
  NAME_FUNCTION(AudioSubstreamId);
  // The class can be used ahead of its NAME_TYPE entry further down, because its included header
  // defines it, not the entry.
  NAME_MEMBER(CAngleBlockList, AudioTracksToStreams);
  NAME_TYPE(CAngleBlock);
  NAME_MEMBER(CAngleBlock, BypassMenu);
  NAME_MEMBER(CAngleBlock, CanRestore);
  // Names the const form without parameters. Dropping the const or returning another integer type
  // breaks this line, although many callers would still compile.
  NAME_OVERLOAD(&CAngleBlock::GetExportSize, std::uint64_t (CAngleBlock::*)() const);
  NAME_MEMBER(CAngleBlock, GetStreamSet);
  NAME_MEMBER(CAngleBlock, HasButtons);
  NAME_MEMBER(CAngleBlock, Hide);
  NAME_MEMBER(CAngleBlock, ReplaceWith);
  NAME_MEMBER(CAngleBlock, Restore);
  NAME_MEMBER(CAngleBlock, SplitAngles);
  // Only the name is held here: other parameters for SplitAt would pass this entry and show up
  // first where it is called.
  NAME_MEMBER(CAngleBlock, SplitAt);
  NAME_TYPE(CAngleBlockList);
  NAME_MEMBER(CAngleBlockList, BulkReplace);
  NAME_MEMBER(CAngleBlockList, GetAudioCodings);
  NAME_MEMBER(CAngleBlockList, GetBlocks);
  NAME_MEMBER(CAngleBlockList, GetFirstSourceStreamSet);
  NAME_MEMBER(CAngleBlockList, GetFirstSourceStreamSetIn);
  NAME_MEMBER(CAngleBlockList, GetMaxAngleCount);
  NAME_MEMBER(CAngleBlockList, GetPgcContainer);
  NAME_MEMBER(CAngleBlockList, GetStreamSetFromBlocks);
  NAME_MEMBER(CAngleBlockList, GetStreamSetFromBlocksIn);
  NAME_MEMBER(CAngleBlockList, GetSubpictureStreamSize);
  NAME_MEMBER(CAngleBlockList, GetSubpictureStreamsPresent);
  NAME_MEMBER(CAngleBlockList, GetSubpictureTrackMask);
  NAME_MEMBER(CAngleBlockList, InvalidateCache);
  NAME_MEMBER(CAngleBlockList, IsExactScanComplete);
  NAME_MEMBER(CAngleBlockList, IsExactScanRunning);
  NAME_MEMBER(CAngleBlockList, IsPreliminaryScanDone);
  NAME_MEMBER(CAngleBlockList, MoveBlock);
  NAME_MEMBER(CAngleBlockList, RefreshStreamSetFrom);
  // Taking the address starts nothing, so no scan runs during this test and none has to be
  // stopped.
  NAME_MEMBER(CAngleBlockList, StartExactScan);
  NAME_MEMBER(CAngleBlockList, StopScan);
  NAME_MEMBER(CAngleBlockList, SubpictureTracksToStreams);
  NAME_TYPE(CBlockDataStream);
  NAME_MEMBER(CBlockDataStream, StreamToVobOffset);
  // The type is the only thing named for this class, so a renamed member of it goes unnoticed
  // here. The same holds for CDvdProblem, CDvdVisitor, CHexInStream, CHexOutStream, CNavSetOp,
  // CParentalTable, CPlayerSettings and CStillFrameSource.
  NAME_TYPE(CBreakpointCollector);
  NAME_TYPE(CButtonSet);
  NAME_MEMBER(CButtonSet, AddButton);
  NAME_MEMBER(CButtonSet, IndexOfChild);
  NAME_MEMBER(CButtonSet, MoveButton);
  NAME_MEMBER(CButtonSet, RemoveButton);
  NAME_MEMBER(CButtonSet, SetButtons);
  NAME_MEMBER(CButtonSet, SetColorTable);
  NAME_TYPE(CCommandBytes);
  NAME_MEMBER(CCommandBytes, ResolveTarget);
  NAME_MEMBER(CCommandBytes, ShiftReferences);
  NAME_TYPE(CCommandGroup);
  NAME_MEMBER(CCommandGroup, Add);
  NAME_MEMBER(CCommandGroup, Delete);
  NAME_MEMBER(CCommandGroup, Insert);
  NAME_MEMBER(CCommandGroup, MakeCommandRef);
  // CDataStream has no NAME_TYPE entry of its own, but needs none: a member pointer cannot be
  // formed unless the class is complete and still has this name.
  NAME_MEMBER(CDataStream, Transfer);
  NAME_TYPE(CDvd);
  NAME_MEMBER(CDvd, AddVtsCopy);
  // BeginChange and EndChange are named for CDvd here and for CDvdNode below. The class is part of
  // the variable's name, CDvd_BeginChange against CDvdNode_BeginChange, so the two do not clash.
  NAME_MEMBER(CDvd, BeginChange);
  NAME_MEMBER(CDvd, ConvertMenusToStill);
  NAME_MEMBER(CDvd, DeleteVts);
  NAME_MEMBER(CDvd, EnableAllOperations);
  NAME_MEMBER(CDvd, EndChange);
  NAME_MEMBER(CDvd, GetUsedRegisterMask);
  NAME_MEMBER(CDvd, HasParentalManagement);
  NAME_MEMBER(CDvd, HideTransitions);
  NAME_MEMBER(CDvd, RemoveParentalManagement);
  NAME_MEMBER(CDvd, RemoveUnusedBlocks);
  NAME_MEMBER(CDvd, SetEditable);
  NAME_TYPE(CDvdChecker);
  NAME_MEMBER(CDvdChecker, CheckPgc);
  NAME_TYPE(CDvdNode);
  NAME_MEMBER(CDvdNode, BeginChange);
  NAME_MEMBER(CDvdNode, EndChange);
  NAME_MEMBER(CDvdNode, GetCommandDomain);
  NAME_MEMBER(CDvdNode, GetDomainOwner);
  NAME_MEMBER(CDvdNode, GetPath);
  NAME_MEMBER(CDvdNode, GetRoot);
  NAME_MEMBER(CDvdNode, GetShortName);
  NAME_MEMBER(CDvdNode, IsEditable);
  NAME_MEMBER(CDvdNode, Notify);
  NAME_MEMBER(CDvdNode, NotifyChanged);
  NAME_TYPE(CDvdProblem);
  NAME_TYPE(CDvdVisitor);
  // A template is named through one instance, here with int elements. sizeof instantiates the
  // class definition but not the bodies of its member functions, so an error inside one of those
  // would not appear here.
  NAME_TYPE(CDynArray<int>);
  NAME_TYPE(CFieldRef);
  NAME_MEMBER(CFieldRef, GetText);
  NAME_MEMBER(CFieldRef, IsWithin);
  NAME_TYPE(CHexInStream);
  NAME_TYPE(CHexOutStream);
  NAME_TYPE(CInStream);
  // Chooses the form that takes a buffer and a 32-bit count and returns a 32-bit number; other
  // forms of ReadString may change freely as far as this entry goes.
  NAME_OVERLOAD(&CInStream::ReadString, std::uint32_t (CInStream::*)(char*, std::uint32_t));
  NAME_TYPE(CLanguageUnit);
  NAME_MEMBER(CLanguageUnit, ConvertMenusToStill);
  NAME_MEMBER(CLanguageUnit, HasHiddenBlocks);
  NAME_MEMBER(CLanguageUnit, HideAllBlocks);
  NAME_MEMBER(CLanguageUnit, HideTransitions);
  NAME_MEMBER(CLanguageUnit, RestoreAllBlocks);
  NAME_TYPE(CLanguageUnitList);
  NAME_MEMBER(CLanguageUnitList, AddCopy);
  NAME_MEMBER(CLanguageUnitList, AddLanguageUnit);
  NAME_MEMBER(CLanguageUnitList, ClearSubpictureControl);
  NAME_MEMBER(CLanguageUnitList, MoveLanguageUnit);
  NAME_TYPE(CMenuButton);
  NAME_MEMBER(CMenuButton, FindGroup);
  NAME_MEMBER(CMenuButton, IsAutoActionUniform);
  NAME_MEMBER(CMenuButton, IsColorSchemeUniform);
  NAME_MEMBER(CMenuButton, NormalizeRects);
  NAME_MEMBER(CMenuButton, SetAutoAction);
  NAME_MEMBER(CMenuButton, SetCommand);
  NAME_TYPE(CMessageSink);
  NAME_TYPE(CNavCommand);
  // Decode and Encode are named without a signature, so each has to remain a single function; a
  // second form of either makes its entry ambiguous.
  NAME_MEMBER(CNavCommand, Decode);
  NAME_MEMBER(CNavCommand, Encode);
  NAME_MEMBER(CNavCommand, GetKindName);
  NAME_MEMBER(CNavCommand, GetText);
  NAME_MEMBER(CNavCommand, SetKind);
  NAME_TYPE(CNavCompare);
  NAME_MEMBER(CNavCompare, GetOperatorName);
  NAME_TYPE(CNavInstruction);
  NAME_MEMBER(CNavInstruction, GetDescription);
  NAME_MEMBER(CNavInstruction, GetIndex);
  NAME_MEMBER(CNavInstruction, GetName);
  NAME_MEMBER(CNavInstruction, GetParamCount);
  NAME_MEMBER(CNavInstruction, GetParamHelp);
  NAME_MEMBER(CNavInstruction, GetParamName);
  NAME_MEMBER(CNavInstruction, IsAllowedInDomain);
  NAME_MEMBER(CNavInstruction, ParamAt);
  NAME_MEMBER(CNavInstruction, SetHighlightButton);
  NAME_MEMBER(CNavInstruction, SetIndex);
  NAME_MEMBER(CNavInstruction, SetParam);
  NAME_TYPE(CNavOperation);
  NAME_MEMBER(CNavOperation, Check);
  NAME_TYPE(CNavSetOp);
  NAME_TYPE(CNavSystemSet);
  NAME_MEMBER(CNavSystemSet, GetKindName);
  NAME_MEMBER(CNavSystemSet, IsAllowedInDomain);
  NAME_TYPE(COutStream);
  // The counterpart entry to ReadString, for the form that takes only a character pointer, without
  // a length.
  NAME_OVERLOAD(&COutStream::WriteString, std::uint32_t (COutStream::*)(const char*));
  NAME_TYPE(CParentalTable);
  NAME_TYPE(CPci);
  NAME_MEMBER(CPci, CopyGeneralInfo);
  NAME_MEMBER(CPci, HasAngleLinks);
  NAME_TYPE(CPgc);
  NAME_MEMBER(CPgc, AddBlock);
  NAME_MEMBER(CPgc, AddPostToPreCommands);
  NAME_MEMBER(CPgc, AddProgram);
  NAME_MEMBER(CPgc, Append);
  NAME_MEMBER(CPgc, CanAppend);
  NAME_MEMBER(CPgc, Clone);
  NAME_MEMBER(CPgc, DeleteBlock);
  NAME_MEMBER(CPgc, DeleteProgram);
  NAME_MEMBER(CPgc, DeleteProgramAndBlocks);
  NAME_MEMBER(CPgc, FindBlockOfCell);
  NAME_MEMBER(CPgc, GetAngleBlockList);
  NAME_MEMBER(CPgc, GetCellCount);
  NAME_MEMBER(CPgc, GetDomain);
  NAME_MEMBER(CPgc, GetDomainBlocks);
  NAME_MEMBER(CPgc, GetFirstCellOfBlock);
  NAME_MEMBER(CPgc, GetProgramOfBlock);
  NAME_MEMBER(CPgc, HasHiddenBlocks);
  NAME_MEMBER(CPgc, HideAllBlocks);
  // IndexOfChild is also named for CButtonSet and CDvdNode. Three entries are needed, because a
  // class that stopped offering it would not be noticed through the other two.
  NAME_MEMBER(CPgc, IndexOfChild);
  NAME_MEMBER(CPgc, InsertBlock);
  NAME_MEMBER(CPgc, InsertProgram);
  NAME_MEMBER(CPgc, IsInSameTitle);
  NAME_MEMBER(CPgc, MoveProgramDown);
  NAME_MEMBER(CPgc, MoveProgramUp);
  NAME_MEMBER(CPgc, ResolveLink);
  NAME_MEMBER(CPgc, RestoreAllBlocks);
  NAME_MEMBER(CPgc, SetProhibitedOperations);
  NAME_TYPE(CPgcBlock);
  NAME_MEMBER(CPgcBlock, GetSeamlessFlag);
  NAME_MEMBER(CPgcBlock, HasButtons);
  NAME_MEMBER(CPgcBlock, IsSeamlessBlocked);
  NAME_MEMBER(CPgcBlock, SetAngleBlock);
  NAME_TYPE(CPgcList);
  NAME_MEMBER(CPgcList, ClearSubpictureControl);
  NAME_MEMBER(CPgcList, CollectAngleBlocks);
  NAME_MEMBER(CPgcList, DeleteAll);
  NAME_MEMBER(CPgcList, DeletePgc);
  NAME_MEMBER(CPgcList, FindMenu);
  NAME_MEMBER(CPgcList, FindTitleEntry);
  NAME_MEMBER(CPgcList, GetDomainBlocks);
  NAME_MEMBER(CPgcList, GetTitlePgcs);
  NAME_MEMBER(CPgcList, HasHiddenBlocks);
  NAME_MEMBER(CPgcList, HideAllBlocks);
  NAME_MEMBER(CPgcList, RestoreAllBlocks);
  NAME_MEMBER(CPgcList, SetMenuType);
  NAME_MEMBER(CPgcList, SetProhibitedOperations);
  NAME_MEMBER(CPgcList, SetTitleEntry);
  NAME_TYPE(CPlayerSettings);
  NAME_TYPE(CProblemList);
  NAME_MEMBER(CProblemList, Format);
  // As with CDataStream, this entry stands for its class as well, which has no NAME_TYPE line.
  NAME_MEMBER(CSeamlessAngleInfo, IsUsed);
  NAME_TYPE(CStillFrameSource);
  NAME_TYPE(CStreamSet);
  NAME_MEMBER(CStreamSet, CopyAudioFrom);
  NAME_MEMBER(CStreamSet, CopySubpicturesFrom);
  NAME_MEMBER(CStreamSet, Equals);
  NAME_MEMBER(CStreamSet, RemoveSubpicture);
  NAME_MEMBER(CStreamSet, SetSubpictureCount);
  NAME_TYPE(CTimeCode);
  NAME_MEMBER(CTimeCode, FromPts);
  NAME_MEMBER(CTimeCode, ToPts);
  NAME_MEMBER(CTimeCode, ToSeconds);
  NAME_TYPE(CTitle);
  NAME_MEMBER(CTitle, AddChapter);
  NAME_MEMBER(CTitle, DeleteChapter);
  NAME_MEMBER(CTitle, InsertChapter);
  NAME_MEMBER(CTitle, ResolveChapter);
  NAME_MEMBER(CTitle, SetChapter);
  NAME_TYPE(CTitleList);
  NAME_MEMBER(CTitleList, AddTitle);
  NAME_MEMBER(CTitleList, CollectOtherTitlesPgcs);
  NAME_MEMBER(CTitleList, DeleteTitle);
  NAME_MEMBER(CTitleList, DeleteTitleWithPgcs);
  NAME_MEMBER(CTitleList, ResolveTitle);
  NAME_TYPE(CVideoAttr);
  NAME_MEMBER(CVideoAttr, GetHeight);
  NAME_MEMBER(CVideoAttr, GetWidth);
  NAME_TYPE(CVmg);
  NAME_MEMBER(CVmg, AddFirstPlayPgc);
  NAME_MEMBER(CVmg, ConvertMenusToStill);
  NAME_MEMBER(CVmg, DeleteFirstPlayPgc);
  NAME_MEMBER(CVmg, HasHiddenMenuBlocks);
  NAME_MEMBER(CVmg, HasParentalManagement);
  NAME_MEMBER(CVmg, HideAllMenuBlocks);
  NAME_MEMBER(CVmg, HideTransitions);
  NAME_MEMBER(CVmg, ReadIfo);
  NAME_MEMBER(CVmg, RemoveParentalManagement);
  NAME_MEMBER(CVmg, RemoveUnusedMenuBlocks);
  NAME_MEMBER(CVmg, RestoreAllMenuBlocks);
  NAME_MEMBER(CVmg, SetProhibitedOperations);
  NAME_TYPE(CVmgTitles);
  NAME_MEMBER(CVmgTitles, DeleteTitle);
  NAME_MEMBER(CVmgTitles, ResolveTitle);
  NAME_TYPE(CVobCell);
  NAME_MEMBER(CVobCell, CanCutAfter);
  NAME_MEMBER(CVobCell, CanCutAt);
  NAME_MEMBER(CVobCell, CanSplitAt);
  NAME_MEMBER(CVobCell, CutAfterVobu);
  NAME_MEMBER(CVobCell, DropVobusBefore);
  NAME_MEMBER(CVobCell, FindVobuAtOffset);
  NAME_MEMBER(CVobCell, GetCommandDomain);
  // Needs its own entry beside the one for CAngleBlock: the class is part of the member pointer's
  // type, so one cast cannot cover both.
  NAME_OVERLOAD(&CVobCell::GetExportSize, std::uint64_t (CVobCell::*)() const);
  NAME_MEMBER(CVobCell, GetFirstDsi);
  NAME_MEMBER(CVobCell, GetFirstPci);
  NAME_MEMBER(CVobCell, GetLastPci);
  NAME_MEMBER(CVobCell, GetSectorCount);
  NAME_MEMBER(CVobCell, IsModified);
  NAME_MEMBER(CVobCell, MakeStill);
  NAME_MEMBER(CVobCell, ReadDsi);
  NAME_MEMBER(CVobCell, ReadPci);
  NAME_MEMBER(CVobCell, ReplaceWithStill);
  NAME_TYPE(CVobData);
  NAME_MEMBER(CVobData, GetFolder);
  NAME_MEMBER(CVobData, GetVtsNumber);
  NAME_MEMBER(CVobData, IsMenu);
  NAME_MEMBER(CVobData, OpenFile);
  NAME_TYPE(CVts);
  NAME_MEMBER(CVts, CollectMultiAngleBlocks);
  NAME_MEMBER(CVts, ConvertMenusToStill);
  NAME_MEMBER(CVts, GetMinMultiAngleCount);
  NAME_MEMBER(CVts, HasHiddenTitleBlocks);
  NAME_MEMBER(CVts, HasParentalManagement);
  NAME_MEMBER(CVts, HideAllTitleBlocks);
  NAME_MEMBER(CVts, HideTransitions);
  NAME_MEMBER(CVts, ReadIfo);
  NAME_MEMBER(CVts, RemoveParentalManagement);
  NAME_MEMBER(CVts, RemoveUnusedMenuBlocks);
  NAME_MEMBER(CVts, RestoreAllTitleBlocks);
  NAME_MEMBER(CVts, StripAngles);
  NAME_TYPE(CWorkerThread);
  NAME_FUNCTION(CanPasteCommands);
  // From here on the entries follow the service's name, so members of different classes and free
  // functions alternate, and classes from the first part come up again.
  NAME_MEMBER(CMessageSink, Canceled);
  NAME_MEMBER(CPgcList, ClearAudioControl);
  // Only the address is taken: the copied blocks and commands are left as they are, and the test
  // needs no cleanup afterwards.
  NAME_FUNCTION(ClearCopiedBlocks);
  NAME_FUNCTION(ClearCopiedCommands);
  NAME_FUNCTION(CopyBlock);
  NAME_FUNCTION(CopyCommand);
  NAME_FUNCTION(CopyPgc);
  NAME_FUNCTION(CopyTitleSet);
  // Error, Info and Warning are each fixed to the non-const form with two character pointers that
  // returns nothing. The three entries are separate, so changing one of them breaks only its own
  // line.
  NAME_OVERLOAD(&CMessageSink::Error, void (CMessageSink::*)(const char*, const char*));
  NAME_FUNCTION(FindCountry);
  // A free function needs an ordinary function pointer type, without a class. The match must be
  // exact: if the parameter became a std::string, calls with a literal would still compile, but
  // this line would not.
  NAME_OVERLOAD(&FindLanguage, int (*)(const char*));
  NAME_FUNCTION(FormatText);
  NAME_MEMBER(CAngleBlockList, GetAudioStreamSize);
  NAME_MEMBER(CAngleBlockList, GetAudioTrackMask);
  NAME_MEMBER(CVobCell, GetCellPalette);
  NAME_MEMBER(CCommandGroup, GetCommand);
  NAME_FUNCTION(GetCopiedBlocks);
  NAME_FUNCTION(GetCopiedCommand);
  NAME_FUNCTION(GetCopiedCommandCount);
  NAME_FUNCTION(GetCopiedPgc);
  NAME_FUNCTION(GetCopiedPgcBlocks);
  NAME_FUNCTION(GetCopiedPgcCount);
  NAME_FUNCTION(GetCopiedTitleSet);
  NAME_FUNCTION(GetCopiedTitleSetCount);
  NAME_FUNCTION(GetCountryCode);
  NAME_FUNCTION(GetCountryName);
  NAME_FUNCTION(GetCountryNumber);
  NAME_FUNCTION(GetLanguageCode);
  NAME_FUNCTION(GetLanguageName);
  NAME_FUNCTION(GetSchemeColor);
  NAME_FUNCTION(GetSchemeContrast);
  NAME_MEMBER(CBlockDataStream, GetSize);
  NAME_MEMBER(CDvdNode, IndexOfChild);
  NAME_OVERLOAD(&CMessageSink::Info, void (CMessageSink::*)(const char*, const char*));
  NAME_FUNCTION(InstantiateCopiedPgc);
  NAME_MEMBER(CDvdNode, InvalidateCache);
  NAME_MEMBER(CMenuButton, IsCommandUniform);
  NAME_MEMBER(CMenuButton, IsLinkUniform);
  NAME_MEMBER(CDvdNode, IsModified);
  NAME_FUNCTION(IsSystemRegister);
  NAME_MEMBER(CMenuButton, IsX1Uniform);
  NAME_MEMBER(CMenuButton, IsX2Uniform);
  NAME_MEMBER(CMenuButton, IsY1Uniform);
  NAME_MEMBER(CMenuButton, IsY2Uniform);
  // Join, SendCommand, Start and StopThread are named directly on CWorkerThread, which also
  // requires them to stay public. ReplyCommand further down cannot be named this way.
  NAME_MEMBER(CWorkerThread, Join);
  // Fixes both the character pointer taken and the std::string returned; a version returning a
  // plain pointer would break the cast.
  NAME_OVERLOAD(&LanguageCodeText, std::string (*)(const char*));
  NAME_FUNCTION(MakePlaybackMode);
  // The comma between the two parameter types stands inside parentheses and does not split the
  // macro argument.
  NAME_OVERLOAD(&MakeSourceLocation, std::string (*)(const char*, int));
  NAME_MEMBER(CBlockDataStream, Open);
  NAME_FUNCTION(OppositeDirection);
  NAME_FUNCTION(PlaybackModeKind);
  NAME_FUNCTION(PlaybackModeProgramCount);
  NAME_FUNCTION(PlaybackModeText);
  NAME_FUNCTION(ReadButtonsText);
  NAME_FUNCTION(ReadClutText);
  NAME_FUNCTION(ReadColorSchemesText);
  // Big-endian 16-bit reads are the byte-order helpers' GetBigEndian16.
  NAME_OVERLOAD(&GetBigEndian16, std::uint16_t (*)(const std::uint8_t*));
  NAME_FUNCTION(RegisterName);
  NAME_MEMBER(CStreamSet, RemoveAudio);
  // NamesProtectedMembers makes the protected ReplyCommand public through its using declaration,
  // which is what allows its address to be formed here. sizeof does not evaluate the expression,
  // so no worker is created, and an overload of ReplyCommand would make the address ambiguous and
  // break the line.
  static_assert(sizeof(&NamesProtectedMembers::ReplyCommand) > 0);
  NAME_MEMBER(CMessageSink, Reset);
  NAME_FUNCTION(RgbToYCrCb);
  NAME_FUNCTION(SameCommandBytes);
  // The address alone is taken, so neither this function nor SaveDibAsBmp writes a file during the
  // test.
  NAME_FUNCTION(SaveBitmapAsBmp);
  NAME_FUNCTION(SaveDibAsBmp);
  NAME_MEMBER(CDvdNode, SelfConst);
  NAME_MEMBER(CWorkerThread, SendCommand);
  NAME_MEMBER(CStreamSet, SetAudioCount);
  NAME_MEMBER(CMenuButton, SetColorScheme);
  NAME_MEMBER(CMenuButton, SetLink);
  NAME_FUNCTION(SetSchemeColor);
  NAME_FUNCTION(SetSchemeContrast);
  // The four setters are independent entries, like the four IsX1Uniform to IsY2Uniform checks
  // above; replacing them by one combined setter would break all four lines.
  NAME_MEMBER(CMenuButton, SetX1);
  NAME_MEMBER(CMenuButton, SetX2);
  NAME_MEMBER(CMenuButton, SetY1);
  NAME_MEMBER(CMenuButton, SetY2);
  NAME_MEMBER(CWorkerThread, Start);
  NAME_MEMBER(CWorkerThread, StopThread);
  NAME_FUNCTION(SubpictureCodeExtensionText);
  NAME_FUNCTION(SubpictureStreamIdText);
  NAME_FUNCTION(SubpictureSubstreamId);
  NAME_FUNCTION(SystemRegisterName);
  NAME_MEMBER(CBlockDataStream, VobOffsetToStream);
  NAME_OVERLOAD(&CMessageSink::Warning, void (CMessageSink::*)(const char*, const char*));
  NAME_FUNCTION(WriteButtonsText);
  NAME_FUNCTION(WriteClutText);
  NAME_FUNCTION(WriteColorSchemesText);
  NAME_FUNCTION(YCrCbToRgb);
  // Global objects rather than functions, so they use the pointer form. The entries only take
  // their addresses and neither read nor change what other tests in the same process may have left
  // in them.
  NAME_OBJECT(g_copiedStreams);
  NAME_OBJECT(g_vobDataSets);
}
