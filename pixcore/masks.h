// Bit masks and uncertainty images. A mask value is the set of bits that
// make a pixel unusable: a pixel is accepted when (mask value AND pixel) is
// 0, so a mask value of 0 accepts every pixel.
//
// InputMask reads a 16-bit mask (BITPIX 8 is held as type 11, the same
// storage) with its mask value; OutputMask is a mask a tool writes and sets
// bits in; SigmaMask turns an uncertainty image into weights 1/sigma^2 and
// marks excluded pixels with -1. The four mask overlays of FitsInputImage
// are defined with these classes.
#pragma once

#include "pixcore/fits_image.h"
#include "pixcore/fits_output_image.h"
#include "pixcore/float_input_image.h"
#include "pixcore/list_element.h"

namespace pixcore {

class InputMask : public FitsInputImage {
 public:
  ListElement<short>* mask_value_cell;  // the mask-value parameter, owned
  short mask_value = 0;                 // taken from the cell by Parse

  InputMask(char const** mask_descriptor, char const** value_descriptor, short level);
  InputMask(char const* name, char const** value_descriptor, short level);
  // The mask-value parameter has no names and holds 0.
  InputMask(char const* name, short level);
  InputMask(const InputMask&) = delete;
  InputMask& operator=(const InputMask&) = delete;
  ~InputMask() override;

  // The mask file name (object::Parse); once a name is given the mask is
  // required and its mask value must be given and not negative.
  void Parse() override;
  void AddParameterToOutputList(OutputList* list) override;
  void AddParameterToOutputList() override;
  // False for an index outside the mask; else whether pixel i is accepted.
  virtual bool Accepted(int i);
};

class OutputMask : public FitsOutputImage {
 public:
  ListElement<short>* mask_value_cell;
  short mask_value = 0;

  OutputMask(char const** mask_descriptor, char const** value_descriptor, short level);
  OutputMask(char const* name, short level);
  OutputMask(const OutputMask&) = delete;
  OutputMask& operator=(const OutputMask&) = delete;
  ~OutputMask() override;

  void Parse() override;
  void AddParameterToOutputList(OutputList* list) override;
  void AddParameterToOutputList() override;
  // As InputMask::Accepted; an index outside the mask is also reported.
  virtual bool Accepted(int i);
  // pixel i := pixel i OR bits; returns the new value (0 after reporting an
  // index outside the mask, which changes nothing).
  virtual short SetBit(int i, short bits);
};

class SigmaMask : public virtual FloatInputImage {
 public:
  SigmaMask(char const* name, short level);
  SigmaMask(char const** descriptor, short level);
  SigmaMask(const SigmaMask&) = delete;
  SigmaMask& operator=(const SigmaMask&) = delete;

  // Marks with -1 the pixels of the first frame that the mask rejects.
  void OverlayMask(InputMask& mask) override;
  // The descriptor forms of FitsInputImage, each mask applied by the form above.
  void OverlayMask(char const** mask_descriptor, char const** value_descriptor) override;
  void OverlayMask(char const** mask_descriptor, char const** value_descriptor,
                   char const** count_descriptor) override;
  void OverlayMask(char const** list_descriptor, char const** value_descriptor,
                   char const** count_descriptor, int line) override;
  ~SigmaMask() override;

  // A new read clears the conversion mark.
  void ReadImage() override;
  // Sigma to weight over the first frame: NaN -> -1, sigma -> 1/sigma^2,
  // 0 stays 0. Only the first call converts: a weight image is never
  // converted again (a -1 mark would become the weight 1).
  void Convert();
  // Marks with -1 the pixels where the float or double data image is NaN;
  // the two images must have the same nx and ny.
  void OverlayImage(FitsInputImage& data);

 private:
  bool converted_ = false;
};

}  // namespace pixcore
