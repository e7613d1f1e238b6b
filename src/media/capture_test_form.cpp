/*
 * Builds a capture graph and drives it from list clicks and two buttons. The constructor makes the
 * controls, the graph and the grabber; FormCreate then creates the fixed filters and fills the
 * device list. A device click swaps the capture filter and refills the formats, and Record
 * connects capture, grabber, WAV Dest and file writer in that order. The form owns the filters
 * while the graph gets raw pointers, so a filter must leave the graph before it is freed. Stop
 * clears the graph but keeps the filters, so Record can add them again.
 */
#include "media/capture_test_form.h"

#include "media/graph_helpers.h"
#include "media/pin_helpers.h"
#include "plat/debug_output.h"
#include "vcl/named_child.h"

TForm1::TForm1(TComponent* AOwner) : TForm(AOwner) {
  SetCaption("Form1");
  SetBounds(0, 0, 640, 420);
  lblInputDevices = newPlacedChild<TLabel>(this, "lblInputDevices", 8, 8, 200, 13);
  lblInputDevices->SetCaption("Input Devices");
  AudioCapFilters = newPlacedChild<TListBox>(this, "AudioCapFilters", 8, 24, 300, 120);
  lblAudioFormats = newPlacedChild<TLabel>(this, "lblAudioFormats", 320, 8, 300, 13);
  lblAudioFormats->SetCaption("Audio Formats for Input Device");
  AudioFormats = newPlacedChild<TListBox>(this, "AudioFormats", 320, 24, 300, 120);
  InputLines = newPlacedChild<TComboBox>(this, "InputLines", 8, 152, 300, 21);
  lblCompressors = newPlacedChild<TLabel>(this, "lblCompressors", 8, 184, 200, 13);
  lblCompressors->SetCaption("Compressors");
  lstCompressors = newPlacedChild<TListBox>(this, "lstCompressors", 8, 200, 300, 120);
  lblOutputFile = newPlacedChild<TLabel>(this, "lblOutputFile", 320, 184, 200, 13);
  lblOutputFile->SetCaption("Output File");
  eOut = newPlacedChild<TEdit>(this, "eOut", 320, 200, 300, 21);
  eOut->SetText("c:\\temp\\dspack-out.wav");
  btnRecord = newPlacedChild<TButton>(this, "btnRecord", 320, 232, 75, 25);
  btnRecord->SetCaption("Record");
  btnStop = newPlacedChild<TButton>(this, "btnStop", 400, 232, 75, 25);
  btnStop->SetCaption("Stop");
  AudioCapFilters->OnClick = EventOf(this, &TForm1::AudioCapFiltersClick);
  AudioFormats->OnClick = EventOf(this, &TForm1::AudioFormatsClick);
  btnRecord->OnClick = EventOf(this, &TForm1::btnRecordClick);
  btnStop->OnClick = EventOf(this, &TForm1::btnStopClick);
  // Device enumeration waits for OnCreate, by which time the graph and grabber made below exist
  // for FormCreate to use.
  OnCreate = EventOf(this, &TForm1::FormCreate);
  OnDestroy = EventOf(this, &TForm1::FormDestroy);
  captureGraph_ = std::make_unique<TFilterGraph>();
  sampleGrabber_ = std::make_unique<TSampleGrabber>();
  // The handler ignores the sample's time and bytes; it only leaves a trace line that shows data
  // is passing through the grabber.
  sampleGrabber_->OnBuffer = [](void*, double, void*, int32_t) { OutputDebugString("New sample"); };
  captureGraph_->AddFilter(sampleGrabber_.get());
}

void TForm1::FormCreate(TObject*) {
  // Record stays disabled until AudioCapFiltersClick has created a capture filter.
  btnRecord->SetEnabled(false);
  devices_ = std::make_unique<TSysDevEnum>(CLSID_AudioInputDeviceCategory);
  compressors_ = std::make_unique<TSysDevEnum>(CLSID_AudioCompressorCategory);
  for (const std::string& name : devices_->friendlyNames()) AudioCapFilters->Items()->Add(name);
  for (const std::string& name : compressors_->friendlyNames()) lstCompressors->Items()->Add(name);
  // A negative index means no match. The compressor is optional, so a miss leaves
  // compressorFilter_ null, while a missing WAV Dest or file writer below raises.
  const int mp3 = findMonikerByName(compressors_->friendlyNames(), "MPEG Layer-3", 0);
  if (mp3 >= 0) compressorFilter_ = compressors_->createFilter(mp3);
  TSysDevEnum legacy(CLSID_LegacyAmFilterCategory);
  const int wavDest = findMonikerByName(legacy.friendlyNames(), WAV_DEST_FILTER_NAME, 0);
  if (wavDest < 0)
    throw Exception(
        "(TForm1.FormCreate) Unable to find a filter for the legacy filter named \"WAV Dest\".");
  wavDest_ = legacy.createFilter(wavDest);
  const int writer = findMonikerByName(legacy.friendlyNames(), FILE_WRITER_FILTER_NAME, 0);
  if (writer < 0)
    throw Exception(
        "(TForm1.FormCreate) Unable to find a filter for the legacy filter named \"File writer\".");
  // The enumerator returns the base type, so release() hands ownership over through an unchecked
  // downcast. The filter found under FILE_WRITER_FILTER_NAME must therefore really be a
  // TFileWriterFilter.
  fileWriter_.reset(static_cast<TFileWriterFilter*>(legacy.createFilter(writer).release()));
  if (compressorFilter_) captureGraph_->AddFilter(compressorFilter_.get());
  captureGraph_->AddFilter(wavDest_.get());
  captureGraph_->AddFilter(fileWriter_.get());
}

void TForm1::AudioCapFiltersClick(TObject*) {
  const int index = AudioCapFilters->ItemIndex();
  if (index < 0) return;
  // The assignment below frees the old filter, so it has to leave the graph first or the graph
  // would keep a dangling pointer.
  if (captureFilter_) captureGraph_->RemoveFilter(captureFilter_.get());
  captureFilter_ = devices_->createFilter(index);
  captureGraph_->AddFilter(captureFilter_.get());
  captureGraph_->setActive(true);
  // With several output pins, the last one's media types are the ones kept in formats_.
  for (const auto& pin : captureFilter_->pins())
    if (pin->direction() == PINDIR_OUTPUT) formats_.Assign(pin->mediaTypes);
  std::vector<std::string> descriptions;
  mediaTypeDescriptions(formats_, descriptions);
  AudioFormats->Items()->Clear();
  for (const std::string& d : descriptions) AudioFormats->Items()->Add(d);
  captureGraph_->setActive(false);
  InputLines->Items()->Clear();
  int selected = -1;
  for (const auto& pin : captureFilter_->pins()) {
    if (pin->direction() != PINDIR_INPUT) continue;
    // Only input pins are added, so a combo index is not a pin index: with pins output, input,
    // input, the second input is item 1 but pin 2. Record therefore looks the line up by name.
    const int at = InputLines->Items()->Add(pin->name());
    // If several mixer lines are enabled the last is preselected; if none is, selected stays -1
    // and the combo shows no choice.
    if (pin->hasInputMixer && pin->enabled) selected = at;
  }
  InputLines->SetItemIndex(selected);
  btnRecord->SetEnabled(true);
}

void TForm1::AudioFormatsClick(TObject*) {
  const int index = AudioFormats->ItemIndex();
  if (index < 0) return;
  // This sets the type on the grabber alone; the capture pin gets its format when Record runs.
  sampleGrabber_->setMediaType(
      findMediaTypeByName(&formats_, AudioFormats->Items()->Get(index)));
}

void TForm1::btnRecordClick(TObject*) {
  // The form's filters belong to the graph again after a Stop cleared it.
  for (TBaseFilter* f : {static_cast<TBaseFilter*>(sampleGrabber_.get()), compressorFilter_.get(),
                         wavDest_.get(), static_cast<TBaseFilter*>(fileWriter_.get()),
                         captureFilter_.get()})
    if (f) captureGraph_->AddFilter(f);
  captureGraph_->setActive(true);
  // The format and input line are applied before any pin is connected, so the connection below is
  // made with the chosen format. With nothing selected, the filter's own settings stand.
  if (captureFilter_ && captureFilter_->graph() == captureGraph_.get()) {
    if (AudioFormats->ItemIndex() >= 0) {
      TMediaType* format =
          findMediaTypeByName(&formats_, AudioFormats->Items()->Get(AudioFormats->ItemIndex()));
      for (const auto& pin : captureFilter_->pins())
        if (pin->direction() == PINDIR_OUTPUT && format) checkDSError(pin->SetFormat(*format));
    }
    if (InputLines->ItemIndex() >= 0)
      if (TPin* line = captureFilter_->FindPin(InputLines->Items()->Get(InputLines->ItemIndex())))
        line->enabled = true;
  }
  // The name is read from the edit at each Record, so a changed path applies to the next
  // recording.
  checkDSError(fileWriter_->SetFileName(eOut->GetText()));
  try {
    // Raised inside the try so that a missing device gets the same cleanup and message as a failed
    // connection.
    if (!captureFilter_) checkDSError(VFW_E_NOT_FOUND);
    // The filter's first pin is used here, so the capture output must come first in pins().
    checkDSError(captureGraph_->ConnectDirect(captureFilter_->pins().front().get(),
                                              sampleGrabber_->FindPin("Input"), nullptr));
  } catch (const Exception& e) {
    captureGraph_->setActive(false);
    captureGraph_->ClearGraph();
    throw Exception("(TForm1.BtnRecordClick) " + e.Message + "\r\nDid you select an audio format?");
  }
  // WAV Dest is addressed by position: its first pin takes the grabber's output and its last feeds
  // the file writer.
  checkDSError(captureGraph_->ConnectDirect(sampleGrabber_->FindPin("Output"),
                                            wavDest_->pins().front().get(), nullptr));
  checkDSError(captureGraph_->ConnectDirect(wavDest_->pins().back().get(),
                                            fileWriter_->pins().front().get(), nullptr));
  checkDSError(captureGraph_->Play());
}

void TForm1::btnStopClick(TObject*) {
  // Streaming stops before the graph is deactivated and emptied. The capture filter and formats_
  // survive, so Record works again without another device click.
  captureGraph_->Stop();
  captureGraph_->setActive(false);
  captureGraph_->ClearGraph();
}

void TForm1::FormDestroy(TObject*) {
  // captureGraph_ is declared before the filters and so is destroyed after them; clearing it here
  // drops its pointers while the filters still exist.
  captureGraph_->ClearGraph();
  formats_.Clear();
}
