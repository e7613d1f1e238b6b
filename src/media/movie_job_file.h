#pragma once
// The movie job file ReelwrightMaker.jbx: exactly the 3117 bytes of the job record's image,
// every 0 turned into 255, then enciphered byte by byte with the job-file key ((byte + key byte)
// mod 256, the key cycling from its first byte). No header, length or checksum: the size is the
// frame. The file is written readable by its owner only (it names the delivery's secrets).
//
// Threads: TReelwrightMakerJob belongs to one thread at a time (the recorder's, the movie
// maker's job run); loadReelwrightMakerFromFile uses the caller's cipher, which is that thread's.
// Never keeps the file open.
#include <memory>
#include <string>

#include "media/movie_job_record.h"

class TJvVigenereCipher;

class TReelwrightMakerJob {
 public:
  TReelwrightMakerJob();
  ~TReelwrightMakerJob();

  // Writes the job file (replaced when it exists). A record that does not fit raises before
  // anything is written; the file system's failures raise its error.
  void saveToFile(const TReelwrightMakerJobRec& record, const std::string& fileName);

  bool saved() const { return saved_; }
  const TReelwrightMakerJobRec& lastSaved() const { return lastSaved_; }

 private:
  std::unique_ptr<TJvVigenereCipher> cipher_;
  TReelwrightMakerJobRec lastSaved_;
  bool saved_ = false;
};

// The enciphered text of a record's image (what saveToFile writes), and the image back from
// such a text: raises "(loadReelwrightMakerFromFile) The job record is the wrong size." when the
// text is not 3117 bytes.
std::string encipherJobImage(TJvVigenereCipher& cipher, const TReelwrightMakerJobImage& image);
TReelwrightMakerJobImage decipherJobText(TJvVigenereCipher& cipher, const std::string& text);

// Reads a job file with the caller's cipher (given the job-file key here). Raises, in order:
// "(loadReelwrightMakerFromFile) The security component is unassigned.", "... The job file name
// is empty." (after trimming), "... The job file could not be found: " + name, "... The job
// record is the wrong size.". The record is zeroed first.
void loadReelwrightMakerFromFile(TJvVigenereCipher* cipher, const std::string& fileName,
                                 TReelwrightMakerJobRec& record);
