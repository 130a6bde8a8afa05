  # /* a note
     on two lines */ include \
  <high/high.h>
