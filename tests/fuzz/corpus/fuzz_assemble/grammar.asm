; statements the pass loop itself decides
start:  ; a label and a colon
lone
two words
here: : there:
   mul
   nop
(* a block comment
   over (* nested *) lines *) after:
{ }
