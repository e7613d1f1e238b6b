#pragma once
// TForm1: the capture test form. It lists the audio input devices, the formats of the selected
// one and its input lines, and the audio compressors, and records the selected device in the
// selected format to a WAV file through a sample grabber ("Record", "Stop"). The server makes it
// with its other forms; nothing shows it.
//
// GUI thread only.
// Never: it reports every failure by raising; the compressor it picks stays unconnected.
#include <memory>
#include <vector>

#include "media/device_filters.h"
#include "media/filter_graph.h"
#include "media/media_type.h"
#include "media/stock_filters.h"
#include "vcl/button_controls.h"
#include "vcl/combo_box.h"
#include "vcl/edit.h"
#include "vcl/forms.h"
#include "vcl/label.h"
#include "vcl/list_box.h"

class TForm1 : public TForm {
 public:
  RTL_CLASS_NAME(TForm1, TForm)
  explicit TForm1(TComponent* AOwner);

  TLabel* lblInputDevices;
  TListBox* AudioCapFilters;
  TLabel* lblAudioFormats;
  TListBox* AudioFormats;
  TComboBox* InputLines;
  TLabel* lblCompressors;
  TListBox* lstCompressors;
  TLabel* lblOutputFile;
  TEdit* eOut;
  TButton* btnRecord;
  TButton* btnStop;

  TFilterGraph* CaptureGraph() { return captureGraph_.get(); }
  TSampleGrabber* SampleGrabber1() { return sampleGrabber_.get(); }

  void FormCreate(TObject* Sender);
  void AudioCapFiltersClick(TObject* Sender);
  void AudioFormatsClick(TObject* Sender);
  void btnRecordClick(TObject* Sender);
  void btnStopClick(TObject* Sender);
  void FormDestroy(TObject* Sender);

 private:
  std::unique_ptr<TFilterGraph> captureGraph_;
  std::unique_ptr<TSampleGrabber> sampleGrabber_;
  std::unique_ptr<TBaseFilter> captureFilter_;
  std::unique_ptr<TBaseFilter> compressorFilter_;
  std::unique_ptr<TBaseFilter> wavDest_;
  std::unique_ptr<TFileWriterFilter> fileWriter_;
  std::unique_ptr<TSysDevEnum> devices_;
  std::unique_ptr<TSysDevEnum> compressors_;
  TEnumMediaType formats_;
};
