; no instruction that the assembler takes yet
  bogus r1
