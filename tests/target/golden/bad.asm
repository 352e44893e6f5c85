bad statement here
